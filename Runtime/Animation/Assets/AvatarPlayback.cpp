/*
 * Records animator snapshots in time order and finds the one to show for a given time. A negative
 * frame count refuses recording, zero keeps a list that grows, and one or more makes a ring that
 * overwrites its oldest frame once full. Start and stop bound the recorded range, while the cursor
 * marks the frame last recorded or played, and recording continues right after it. The snapshots
 * belong to this object from the moment they are passed in.
 */
#include "Runtime/Animation/Assets/AvatarPlayback.h"

#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Logging/LogAssert.h"

AvatarPlayback::AvatarPlayback(MemLabelId label) : m_Frames(label), m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::FreeSnapshots(AvatarPlaybackFrame& frame)
{
    if (frame.m_AvatarMemory != nullptr)
        m_Allocator.Deallocate(frame.m_AvatarMemory);
    if (frame.m_ControllerMemory != nullptr)
        m_Allocator.Deallocate(frame.m_ControllerMemory);
    // Cleared because ring slots outlive their snapshots and are passed here again by later
    // recordings and clears.
    frame.m_AvatarMemory = nullptr;
    frame.m_ControllerMemory = nullptr;
}

void AvatarPlayback::Clear()
{
    for (AvatarPlaybackFrame& frame : m_Frames)
        FreeSnapshots(frame);
    // A ring keeps its empty slots, so that it can record again.
    if (m_FrameCount >= 1)
    {
        for (AvatarPlaybackFrame& frame : m_Frames)
            frame.m_Time = 0.0f;
    }
    else
        m_Frames.clear();
    // With the cursor at -1, Next gives 0 in both modes, so the next recording starts at the first
    // slot.
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}

bool AvatarPlayback::SetFrameCount(int32_t count)
{
    Clear();
    m_Frames.clear();
    // Stays at -1 until the slots exist, so after a failed allocation RecordFrame refuses frames
    // instead of indexing an empty array.
    m_FrameCount = -1;
    if (count < 0)
        return true;
    if (count >= 1 && !m_Frames.resize(static_cast<size_t>(count)))
    {
        m_Frames.clear();
        return false;
    }
    m_FrameCount = count;
    return true;
}

int32_t AvatarPlayback::Next(int32_t index) const
{
    // In a ring of four, slot 3 is followed by slot 0.
    return m_FrameCount >= 1 ? (index + 1) % m_FrameCount : index + 1;
}

size_t AvatarPlayback::GetRecordedFrameCount() const
{
    if (m_StartIndex < 0 || m_StopIndex < 0)
        return 0;
    // The range wraps past the last slot: with five slots, start 3 and stop 1, the count is 5 - 3
    // + 1 + 1 = 4, for slots 3, 4, 0 and 1.
    if (m_FrameCount >= 1 && m_StopIndex < m_StartIndex)
        return static_cast<size_t>(m_FrameCount - m_StartIndex + m_StopIndex + 1);
    return static_cast<size_t>(m_StopIndex - m_StartIndex + 1);
}

// Takes ownership of both blocks even when it returns false, so the caller must not free them.
// They must come from m_Allocator, which is where FreeSnapshots returns them.
bool AvatarPlayback::RecordFrame(float time, vovoraz::AvatarMemory* avatarMemory,
                                 vovoraz::ControllerMemory* controllerMemory)
{
    AvatarPlaybackFrame frame;
    frame.m_AvatarMemory = avatarMemory;
    frame.m_ControllerMemory = controllerMemory;
    frame.m_Time = time;
    if (m_FrameCount < 0 || (m_FrameCount >= 1 && m_Frames.size() != static_cast<size_t>(m_FrameCount)))
    {
        AssertMsg(false, "%s", kAvatarPlaybackNoFramesMessage);
        FreeSnapshots(frame);
        return false;
    }

    const bool empty = m_StartIndex < 0;
    const int32_t slot = Next(m_CursorIndex);
    if (m_FrameCount == 0)
    {
        // Recording after a playback gives up the frames after the played one, so that the new frame is
        // the newest and the list stays in time order.
        const size_t keep = static_cast<size_t>(slot);
        // After playing frame 2 of six, slot is 3: frames 3 to 5 are freed here, and the new one
        // is appended at index 3.
        for (size_t i = keep; i < m_Frames.size(); ++i)
            FreeSnapshots(m_Frames[i]);
        if (keep < m_Frames.size())
            m_Frames.resize(keep);
        if (!m_Frames.push_back(frame))
        {
            ErrorStringMsg("Animator recording: no memory for another frame; the frame is dropped");
            FreeSnapshots(frame);
            return false;
        }
    }
    else
    {
        FreeSnapshots(m_Frames[static_cast<size_t>(slot)]);
        m_Frames[static_cast<size_t>(slot)] = frame;
    }
    m_CursorIndex = slot;
    // The first frame moves start from -1 to 0. A full ring of three with start 0 and cursor 2
    // writes slot 0, so start moves on to 1, now the oldest frame.
    if (empty || slot == m_StartIndex)
        m_StartIndex = Next(m_StartIndex);
    m_StopIndex = slot;
    return true;
}

// Picks the last frame not later than time. With frames at 1, 2 and 3, time 2.5 plays the one at
// 2; 0.5 falls back to the oldest, and 9 runs through the loop and keeps the newest. Without
// frames, the outputs are left untouched. The returned blocks stay owned here and last only until
// their slot is freed or overwritten.
float AvatarPlayback::PlayFrame(float time, vovoraz::AvatarMemory*& outAvatarMemory,
                                vovoraz::ControllerMemory*& outControllerMemory)
{
    const size_t count = GetRecordedFrameCount();
    if (count == 0)
        return 0.0f;
    int32_t chosen = m_StopIndex;
    int32_t previous = m_StartIndex;
    int32_t slot = m_StartIndex;
    for (size_t visited = 0; visited < count; ++visited)
    {
        if (time < m_Frames[static_cast<size_t>(slot)].m_Time)
        {
            chosen = previous;
            break;
        }
        previous = slot;
        slot = Next(slot);
    }
    // Moves the recording position too: the next RecordFrame writes the slot after this one.
    m_CursorIndex = chosen;
    const AvatarPlaybackFrame& frame = m_Frames[static_cast<size_t>(chosen)];
    outAvatarMemory = frame.m_AvatarMemory;
    outControllerMemory = frame.m_ControllerMemory;
    if (vovoraz::ControllerMemory* controller = frame.m_ControllerMemory)
    {
        for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
        {
            // The flag is set in the recorded snapshot itself, not in a copy; entries without a
            // state machine are skipped.
            if (vovoraz::StateMachineMemory* machine = controller->m_StateMachineMemory[i].Get())
                machine->m_ResetPlayableGraph = true;
        }
    }
    return frame.m_Time;
}

float AvatarPlayback::CursorTime() const
{
    if (m_CursorIndex < 0)
        return -1.0f;
    return m_Frames[static_cast<size_t>(m_CursorIndex)].m_Time;
}

float AvatarPlayback::StopTime() const
{
    if (m_CursorIndex < 0 || m_StopIndex < 0)
        return -1.0f;
    return m_Frames[static_cast<size_t>(m_StopIndex)].m_Time;
}
