#pragma once
// AvatarPlayback: the frame store behind an animator's recorder. While recording, the animator appends a
// frame per update: a time stamp and flat snapshots of its avatar memory and of its controller memory;
// during playback it looks up the frame for a time and restores the snapshots from it.
//
// The store is a ring of m_FrameCount slots (SetFrameCount(N), N >= 1: N empty frames made up front), an
// unbounded list (N = 0) or unusable (-1, the state at construction, where nothing is recorded). Once
// full, a ring's newest frame overwrites its oldest. Recording after a playback goes on from the played
// frame: the frames after it are given up (a list frees them at once, a ring when their slots come
// round again).
//
// Snapshots are CloneMemory copies made from GetAllocator(): one block each, 16-byte aligned, packed with
// 8-byte offset slots so that they are used in place. The store owns every snapshot handed to RecordFrame
// (also when it refuses the frame, in which case they are freed at once) and frees them when their slot
// is reused, on Clear and on destruction.
//
// Threads: the animator's (main) thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace vovoraz
{
struct AvatarMemory;
struct ControllerMemory;
} // namespace vovoraz

// What RecordFrame logs (as an assertion) while the store is unusable.
inline constexpr const char kAvatarPlaybackNoFramesMessage[] =
    "Could not record Animator. Frame allocation has failed.";

struct AvatarPlaybackFrame
{
    vovoraz::AvatarMemory* m_AvatarMemory = nullptr;
    vovoraz::ControllerMemory* m_ControllerMemory = nullptr;
    float m_Time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Clears the store, then makes it a ring of count empty frames (count >= 1), an unbounded list (0) or
    // unusable (negative). False, with the store unusable, when the ring cannot be allocated.
    bool SetFrameCount(int32_t count);
    // Frees both snapshots of every frame and empties the frames; the indices go back to -1 (the frame
    // count stays, a ring keeps its empty slots).
    void Clear();

    // A flat copy of the record (its blob, root "Base", with 8-byte offset slots) in one 16-byte aligned
    // block from allocator (outSize the packed size, the block at least the record's size); null (size 0)
    // when packing or the allocation fails.
    template <class Record>
    static Record* CloneMemory(Record& memory, vovoraz::memory::RuntimeBaseAllocator& allocator,
                               size_t& outSize);

    // Stores a frame after the cursor (see the header comment). The store takes both snapshots; while it is
    // unusable it logs kAvatarPlaybackNoFramesMessage, frees them and answers false.
    bool RecordFrame(float time, vovoraz::AvatarMemory* avatarMemory,
                     vovoraz::ControllerMemory* controllerMemory);
    // The newest frame whose time is <= time, or the oldest when time lies before all of them: the cursor
    // moves to it, the outputs are its snapshots (every state machine memory of the controller snapshot
    // marked to rebuild its playable graph) and its time is answered. 0, outputs untouched, when empty.
    float PlayFrame(float time, vovoraz::AvatarMemory*& outAvatarMemory,
                    vovoraz::ControllerMemory*& outControllerMemory);

    // The time of the cursor's frame; -1 while the cursor is -1.
    float CursorTime() const;
    // The time of the newest frame; -1 while the cursor is -1.
    float StopTime() const;

    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetStopIndex() const { return m_StopIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }
    // The number of frames held (0 while empty).
    size_t GetRecordedFrameCount() const;
    const dynamic_array<AvatarPlaybackFrame>& GetFrames() const { return m_Frames; }
    vovoraz::memory::RuntimeBaseAllocator& GetAllocator() { return m_Allocator; }

private:
    void FreeSnapshots(AvatarPlaybackFrame& frame);
    int32_t Next(int32_t index) const;

    dynamic_array<AvatarPlaybackFrame> m_Frames;
    int32_t m_FrameCount = -1;
    int32_t m_StartIndex = -1;
    int32_t m_StopIndex = -1;
    int32_t m_CursorIndex = -1;
    vovoraz::memory::HeapAllocator m_Allocator;
};

template <class Record>
Record* AvatarPlayback::CloneMemory(Record& memory, vovoraz::memory::RuntimeBaseAllocator& allocator,
                                    size_t& outSize)
{
    static_assert(sizeof(void*) == 8, "snapshots are packed with 8-byte offset slots to be used in place");
    outSize = 0;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    if (!vovoraz::PackBlob(memory, packed, kBlobWideOffsetPlatforms[0], false) || packed.empty())
        return nullptr;
    // The block is rounded up to the record's alignment (the tail zeroed), so that the record can be
    // copied whole even when its last fields pack shorter than its size in memory.
    const size_t blockSize = (packed.size() + 15) & ~size_t(15);
    void* block = allocator.Allocate(blockSize < sizeof(Record) ? sizeof(Record) : blockSize, 16);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, blockSize < sizeof(Record) ? sizeof(Record) : blockSize);
    std::memcpy(block, packed.data(), packed.size());
    outSize = packed.size();
    return static_cast<Record*>(block);
}
