/*
 * Evaluates a clip's curves at a time into one flat float array, and manages the memory this
 * needs. Streamed curves are cubic segments held in a ClipMemory, which a seek brings up to the
 * requested time before they are evaluated; dense curves are interpolated between stored frames,
 * and constants are copied. The memory carries the stream position from call to call, so it must
 * keep belonging to the same clip unless it is reset and its counts fit. Memories and outputs must
 * be destroyed with the allocator that created them.
 */
#include "Runtime/Animation/Vovoraz/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vovoraz
{

namespace
{

float WordAsFloat(uint32_t word)
{
    // Copying the bytes reinterprets the bits without breaking the aliasing rules.
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Moves the cache to time t: a time not after the cached one (or any NaN) starts over from the first
// frame; then every frame up to t overwrites the segments of its curves.
void Seek(const StreamedClip& stream, ClipMemory& memory, float t)
{
    if (t == memory.m_Time)
        return;
    // Written as a negation so that NaN also lands here. After a NaN seek no frame is read, and
    // since m_Time is then NaN, the next seek starts over as well.
    if (!(t >= memory.m_Time))
    {
        memory.m_Time = -std::numeric_limits<float>::infinity();
        memory.m_Cursor = 0;
        std::fill(memory.m_Keys, memory.m_Keys + memory.m_StreamedCount, ClipMemoryKey{});
    }
    const uint32_t* words = stream.data.Get();
    // Missing data counts as zero words, so the loop doesn't run.
    const uint64_t size = words != nullptr ? stream.dataSize : 0;
    uint64_t at = memory.m_Cursor;
    // The first test protects the second: the subtraction is unsigned and would wrap if the cursor
    // lay beyond the end.
    while (at <= size && size - at >= kStreamedFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[at]);
        // The cursor stays on this frame, so a later forward seek picks it up. Frames are expected
        // in ascending time, as reading stops at the first one after t.
        if (!(frameTime <= t))
            break;
        const uint64_t keys = words[at + 1];
        // The cursor isn't moved past such a frame, so later forward seeks stop here too.
        if (keys > (size - at - kStreamedFrameHeaderWords) / kStreamedKeyWords)
            break; // a frame that passes the end of the data is not read
        const uint32_t* key = words + at + kStreamedFrameHeaderWords;
        for (uint64_t k = 0; k < keys; ++k, key += kStreamedKeyWords)
        {
            // The first word of a key is its curve index and the next four are the coefficients;
            // the segment starts at the frame's time. A key for a curve beyond the count is
            // skipped, but its words are still stepped over.
            if (key[0] < memory.m_StreamedCount)
                memory.m_Keys[key[0]] = ClipMemoryKey{frameTime, WordAsFloat(key[1]), WordAsFloat(key[2]),
                                                      WordAsFloat(key[3]), WordAsFloat(key[4])};
        }
        at += kStreamedFrameHeaderWords + keys * kStreamedKeyWords;
    }
    memory.m_Cursor = at;
    memory.m_Time = t;
}

// The frame index of x, clamped to the frames there are (NaN as the first).
int64_t ClampFrame(float x, int32_t frameCount)
{
    // The negated test sends NaN to frame 0 along with zero and negative values. frameCount must
    // be at least 1.
    if (!(x > 0.0f))
        return 0;
    // Comparing as float before converting keeps huge values out of the integer cast. With 10
    // frames, 12.0 gives 9.
    const float last = static_cast<float>(frameCount - 1);
    return x >= last ? frameCount - 1 : static_cast<int64_t>(x);
}

// Either both allocations succeed or nothing is left allocated. With no streamed curves, m_Keys
// stays null, which the destroy function accepts.
ClipMemory* CreateClipMemoryWithCounts(uint32_t streamedCount, uint32_t constantCount,
                                       memory::RuntimeBaseAllocator& allocator)
{
    void* record = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory));
    if (record == nullptr)
        return nullptr;
    ClipMemory* memory = new (record) ClipMemory();
    // Must lie before any clip time: if it were 0, a first seek to time 0 would return without
    // reading a frame.
    memory->m_Time = -std::numeric_limits<float>::infinity();
    memory->m_StreamedCount = streamedCount;
    memory->m_ConstantCount = constantCount;
    if (streamedCount != 0)
    {
        void* keys = allocator.Allocate(sizeof(ClipMemoryKey) * streamedCount, alignof(ClipMemoryKey));
        if (keys == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        memory->m_Keys = static_cast<ClipMemoryKey*>(keys);
        std::uninitialized_fill_n(memory->m_Keys, streamedCount, ClipMemoryKey{});
    }
    return memory;
}

} // namespace

ClipMemory* ClipSampleCacheCreate(const Clip& clip, memory::RuntimeBaseAllocator& allocator)
{
    return CreateClipMemoryWithCounts(clip.m_StreamedClip.curveCount, clip.m_ConstantClip.curveCount,
                                      allocator);
}

ClipMemory* CreateClipMemoryForCount(const Clip& clip, uint32_t totalCount,
                                     memory::RuntimeBaseAllocator& allocator)
{
    // Widened to 64 bits so that the sum can't wrap. With 10 streamed and 5 dense curves, a total
    // of 20 leaves 5 constants, and a total of 12 leaves none.
    const uint64_t sampled =
        static_cast<uint64_t>(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    const uint32_t constants = totalCount > sampled ? static_cast<uint32_t>(totalCount - sampled) : 0u;
    return CreateClipMemoryWithCounts(clip.m_StreamedClip.curveCount, constants, allocator);
}

ClipMemory* CopyClipMemory(const ClipMemory& memory, memory::RuntimeBaseAllocator& allocator)
{
    return CreateClipMemoryWithCounts(memory.m_StreamedCount, memory.m_ConstantCount, allocator);
}

void ResetClipMemory(ClipMemory& memory)
{
    // Time, cursor and keys have to be reset together, since a seek trusts that the keys reflect
    // every frame before the cursor. The allocation and the counts stay.
    memory.m_Time = -std::numeric_limits<float>::infinity();
    memory.m_Cursor = 0;
    if (memory.m_Keys != nullptr)
        std::fill_n(memory.m_Keys, memory.m_StreamedCount, ClipMemoryKey{});
}

void ClipSampleCacheDestroy(ClipMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The keys go first, because the pointer to them lives in the record.
    if (memory->m_Keys != nullptr)
        allocator.Deallocate(memory->m_Keys);
    allocator.Deallocate(memory);
}

ClipOutput* ClipOutputCreate(const Clip& clip, memory::RuntimeBaseAllocator& allocator)
{
    const uint64_t count = ClipValueCount(clip);
    // m_Count has 32 bits, so a larger count is refused instead of being cut short.
    if (count > std::numeric_limits<uint32_t>::max())
        return nullptr;
    void* record = allocator.Allocate(sizeof(ClipOutput), alignof(ClipOutput));
    if (record == nullptr)
        return nullptr;
    ClipOutput* output = new (record) ClipOutput();
    output->m_Count = static_cast<uint32_t>(count);
    if (count != 0)
    {
        void* values = allocator.Allocate(sizeof(float) * count, alignof(float));
        if (values == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        output->m_Values = static_cast<float*>(values);
        std::fill_n(output->m_Values, count, 0.0f);
    }
    return output;
}

bool ClipMemoryFits(const ClipMemory& memory, const Clip& clip, uint32_t totalCount)
{
    // This has to stay the same calculation as in CreateClipMemoryForCount, or memories that fit
    // would be turned down and others accepted.
    const uint64_t sampled =
        static_cast<uint64_t>(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    const uint32_t constants = totalCount > sampled ? static_cast<uint32_t>(totalCount - sampled) : 0u;
    return memory.m_StreamedCount == clip.m_StreamedClip.curveCount && memory.m_ConstantCount == constants &&
           (memory.m_StreamedCount == 0 || memory.m_Keys != nullptr);
}

bool ClipOutputFits(const ClipOutput& output, const Clip& clip)
{
    const uint64_t count = ClipValueCount(clip);
    return count == output.m_Count && (count == 0 || output.m_Values != nullptr);
}

void ResetClipOutput(ClipOutput& output)
{
    if (output.m_Values != nullptr)
        std::fill_n(output.m_Values, output.m_Count, 0.0f);
}

void ClipOutputDestroy(ClipOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

// Each section writes at p and then moves it on by its curve count, which puts the streamed, dense
// and constant values one after another.
void ClipSample(const Clip& clip, ClipMemory& memory, float time, float* output)
{
    float* p = output;
    if (memory.m_StreamedCount != 0)
    {
        Seek(clip.m_StreamedClip, memory, time);
        const ClipMemoryKey* keys = memory.m_Keys;
        const uint32_t count = memory.m_StreamedCount;
        uint32_t k = 0;
        // Groups of four and the remainder loop evaluate the same cubic. With a = b = 0, c = 2, d
        // = 1 and a key time of 1.0, time 1.5 gives 2 · 0.5 + 1 = 2.
        for (; k + 4 <= count; k += 4)
        {
            float delta[4];
            for (uint32_t lane = 0; lane < 4; ++lane)
                delta[lane] = time - keys[k + lane].time;
            for (uint32_t lane = 0; lane < 4; ++lane)
            {
                const ClipMemoryKey& key = keys[k + lane];
                p[k + lane] = ((key.a * delta[lane] + key.b) * delta[lane] + key.c) * delta[lane] + key.d;
            }
        }
        for (; k < count; ++k)
        {
            const ClipMemoryKey& key = keys[k];
            const float delta = time - key.time;
            p[k] = ((key.a * delta + key.b) * delta + key.c) * delta + key.d;
        }
        p += memory.m_StreamedCount;
    }

    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        const float* samples = dense.m_SampleArray.Get();
        // Without samples the curves read as zero but still take up their slots, so the constants
        // keep their place.
        if (dense.m_FrameCount <= 0 || samples == nullptr)
            std::fill_n(p, dense.m_CurveCount, 0.0f);
        else
        {
            // From a begin time of 0 at 30 samples per second, time 0.05 gives x = 1.5, halfway
            // between frames 1 and 2.
            const float x = (time - dense.m_BeginTime) * dense.m_SampleRate;
            float whole = 0.0f;
            const float fraction = std::modf(x, &whole);
            const int64_t i0 = ClampFrame(whole, dense.m_FrameCount);
            // From the last frame on, both indices are that frame, so the fraction has no effect.
            // With 10 frames, x = 9.5 reads frame 9 twice.
            const int64_t i1 = ClampFrame(whole + 1.0f, dense.m_FrameCount);
            // Samples are stored frame by frame with one float per dense curve, hence the stride;
            // the index is widened before multiplying.
            const float* s0 = samples + static_cast<uint64_t>(i0) * dense.m_CurveCount;
            const float* s1 = samples + static_cast<uint64_t>(i1) * dense.m_CurveCount;
            for (uint32_t k = 0; k < dense.m_CurveCount; ++k)
                p[k] = s0[k] + fraction * (s1[k] - s0[k]);
        }
        p += dense.m_CurveCount;
    }

    const float* constants = clip.m_ConstantClip.data.Get();
    // The memory's count can come from a caller's own total, so the smaller one keeps the copy
    // within the clip's constants. Slots not copied here keep what output already held.
    const uint32_t constantCount = std::min(memory.m_ConstantCount, clip.m_ConstantClip.curveCount);
    if (constants != nullptr && constantCount != 0)
        std::copy(constants, constants + constantCount, p);
}

} // namespace vovoraz
