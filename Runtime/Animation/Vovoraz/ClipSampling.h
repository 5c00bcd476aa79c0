#pragma once
// Sampling a clip's curve stores at a time: one float per curve, key-stream curves first, then dense
// curves, then constant curves. The key stream is read through a per-clip cache (ClipMemory) that keeps
// the segment each streamed curve is on, so playing forward costs the keys passed since the last call and
// only a backward jump rereads from the first frame.
//
// A memory and an output belong to one evaluation and are used by one thread at a time; sampling
// allocates nothing.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

namespace vovoraz
{

// The segment a streamed curve is on: value(t) = ((a·Δ + b)·Δ + c)·Δ + d with Δ = t − time.
struct ClipMemoryKey
{
    float time = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

struct ClipMemory
{
    ClipMemoryKey* m_Keys = nullptr; // one per streamed curve
    uint32_t m_StreamedCount = 0;
    float m_Time;                 // of the last seek; -infinity before the first
    uint64_t m_Cursor = 0;        // word of the next unread frame
    uint32_t m_ConstantCount = 0; // constant curves to copy
};

struct ClipOutput
{
    float* m_Values = nullptr; // one per curve, zero at creation
    uint32_t m_Count = 0;
};

// Null when the allocator refuses.
ClipMemory* ClipSampleCacheCreate(const Clip& clip, memory::RuntimeBaseAllocator& allocator);
// The same for a caller that counts the clip's curves itself: the constant curves are what totalCount
// leaves after the streamed and dense ones (none when it leaves nothing).
ClipMemory* CreateClipMemoryForCount(const Clip& clip, uint32_t totalCount,
                                     memory::RuntimeBaseAllocator& allocator);
// A memory with the counts of memory and a fresh cache (before the first seek, cursor at the start).
ClipMemory* CopyClipMemory(const ClipMemory& memory, memory::RuntimeBaseAllocator& allocator);
void ClipSampleCacheDestroy(ClipMemory* memory, memory::RuntimeBaseAllocator& allocator);
// Gives memory a fresh cache in place, as CopyClipMemory would (before the first seek, cursor at the start).
void ResetClipMemory(ClipMemory& memory);
ClipOutput* ClipOutputCreate(const Clip& clip, memory::RuntimeBaseAllocator& allocator);
void ClipOutputDestroy(ClipOutput* output, memory::RuntimeBaseAllocator& allocator);
// Whether memory has the counts CreateClipMemoryForCount(clip, totalCount) would give it, so that after
// ResetClipMemory it stands for a fresh one.
bool ClipMemoryFits(const ClipMemory& memory, const Clip& clip, uint32_t totalCount);
// Whether output holds one value per curve of clip, as ClipOutputCreate would make it.
bool ClipOutputFits(const ClipOutput& output, const Clip& clip);
// Every value back to zero, as ClipOutputCreate leaves them.
void ResetClipOutput(ClipOutput& output);

// Writes the value of every curve of clip at time (seconds) into output, which holds one float per curve.
// The stream is read no further than its data, whatever its frames claim; dense curves hold their first
// and last frames outside the sampled range.
void ClipSample(const Clip& clip, ClipMemory& memory, float time, float* output);

} // namespace vovoraz
