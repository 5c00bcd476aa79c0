#pragma once
// The process's pool of read buffers for clips served through the "ruvedozave" scheme: eight
// buckets of buffers of exactly 2^(17+b) bytes (131072 to 16777216), reused last in, first out.
// Idle buffers age by one each trim; the trim runs once a second on a timer thread of the pool's own
// that exists while any buffer is idle. A lone idle buffer goes at the eleventh trim after its
// return (about ten seconds); the fuller a bucket, the sooner its oldest entries go.
//
// Threads: any. Each bucket has its own lock, held for a few instructions; buffers are freed outside
// it. The idle count is atomic; the timer is started and stopped under the pool's lock.

#include <cstddef>
#include <cstdint>

namespace ReadBufferPool
{
inline constexpr int kBucketCount = 8;
inline constexpr size_t kSmallestBuffer = 131072;
inline constexpr size_t kLargestBuffer = 16777216;

// The bucket of a request of n bytes: the smallest b with 2^(17+b) >= n (0 for n up to 131072);
// -1 above the largest buffer.
int BucketOf(size_t n);
inline size_t BucketBytes(int bucket)
{
    return kSmallestBuffer << bucket;
}

// A buffer of at least n bytes (16-byte aligned, memory label "Video"); null above 16777216.
void* AcquireReadBuffer(size_t n);
// Returns a buffer; n is the size asked for at acquisition.
void ReleaseReadBuffer(void* buffer, size_t n);

// What the timer does each second (tests call it directly).
void Trim();
size_t IdleBufferCount();
size_t IdleBufferCountInBucket(int bucket);
bool TimerRunning();
// Frees every idle buffer and stops the timer (tests, shutdown).
void FreeIdleBuffers();
// Whether a release starts the timer (on by default); tests that trim by hand turn it off.
void SetTimerEnabled(bool enabled);
} // namespace ReadBufferPool
