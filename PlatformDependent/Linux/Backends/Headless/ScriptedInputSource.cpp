/*
 * Keeps one process-wide, first-in first-out queue of input frames and hands the kit at most one
 * of them per feed. Queueing works with or without an installed kit, but installing and
 * uninstalling both empty the queue, so a script must queue its frames after the install. Feeding
 * while the kit is not ready takes nothing from the queue.
 */
#include "PlatformDependent/Linux/Backends/Headless/ScriptedInputSource.h"

#include <vector>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Frames in order from m_Next; the vector is emptied (storage released) when the queue runs dry.
struct FrameQueue
{
    std::vector<inputkit::FrameInput> frames;
    size_t next = 0;
    size_t size() const { return frames.size() - next; }
    bool empty() const { return size() == 0; }
    void clear()
    {
        std::vector<inputkit::FrameInput>().swap(frames);
        next = 0;
    }
    void push_back(const inputkit::FrameInput& frame) { frames.push_back(frame); }
    inputkit::FrameInput pop_front()
    {
        // The queue must not be empty here. Popping advances next instead of shifting the vector:
        // with 3 frames, size() goes 3, 2, 1, and the pop that reaches 0 resets the vector and the
        // index together.
        inputkit::FrameInput frame = std::move(frames[next++]);
        if (empty())
            clear();
        return frame;
    }
};

FrameQueue& Queue()
{
    static FrameQueue queue;
    return queue;
}

void LogToEngine(bool isError, const std::string& message)
{
    if (isError)
        ErrorStringMsg("%s", message.c_str());
    else
        WarningStringMsg("%s", message.c_str());
}
} // namespace

void InstallScriptedInputKit(const std::string& actionMapJson, size_t players)
{
    // Set before Install, so that what the kit reports while installing, such as a refused action
    // map, already reaches the engine's log.
    inputkit::SetLogSink(&LogToEngine);
    inputkit::GetKit().Install(actionMapJson, players);
    Queue().clear();
}

void UninstallScriptedInputKit()
{
    inputkit::GetKit().Uninstall();
    Queue().clear();
}

bool QueueScriptedInputFrame(const inputkit::FrameInput& frame)
{
    if (Queue().size() >= kMaxQueuedInputFrames)
    {
        ErrorStringMsg("QueueScriptedInputFrame: %zu frames are waiting already; the frame is refused",
                       Queue().size());
        return false;
    }
    Queue().push_back(frame);
    return true;
}

size_t QueuedScriptedInputFrames()
{
    return Queue().size();
}

void ClearScriptedInputFrames()
{
    Queue().clear();
}

bool FeedScriptedInputFrame()
{
    inputkit::Kit& kit = inputkit::GetKit();
    if (!kit.IsReady())
        return false;
    if (Queue().empty())
    {
        // The pointer stays where it was, released.
        inputkit::FrameInput idle;
        idle.pointer = kit.Pointer().current;
        kit.BeginFrame(idle);
        return false;
    }
    const inputkit::FrameInput frame = Queue().pop_front();
    kit.BeginFrame(frame);
    return true;
}
