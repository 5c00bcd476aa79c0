#pragma once
// Encodes a recording (its frames, in order) into a GIF file on a thread of its own, reporting
// progress and completion through callbacks that run on that thread; a caller that needs the main
// thread hands the notification over itself.
//
// Progress gets (id, i / n) after frame i of n is written: 0, 1/n, ... (n − 1)/n, never 1.
// Completion gets (id, path) once the file is finished and closed. When the run fails (the file
// cannot be opened or written, a frame is refused, there are no frames) the reason is logged, a
// partly written regular file is removed, and completion gets (id, "").
//
// Ownership: the worker owns the frames and the encoder from construction; the thread owns them
// while it runs. The destructor waits for the thread, so a worker is never destroyed from its own
// callbacks (hand the completion to another thread and destroy it there). Threads: construct, Start and wait from one
// thread; the callbacks run on the worker's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Threads/Thread.h"

namespace Game
{
struct GifFrame;
class GifEncoder;

using GifCompletionCallback = std::function<void(std::int32_t id, const std::string& path)>;
using GifProgressCallback = std::function<void(std::int32_t id, float fraction)>;

class GifWorker
{
public:
    GifWorker(ThreadPriority priority, std::int32_t id, std::vector<GifFrame> frames,
              std::unique_ptr<GifEncoder> encoder, std::string filePath, GifCompletionCallback completion,
              GifProgressCallback progress = nullptr);
    ~GifWorker();
    GifWorker(const GifWorker&) = delete;
    GifWorker& operator=(const GifWorker&) = delete;

    // Starts the thread once; false (logged) without an encoder or a completion callback, or when
    // the thread cannot start.
    bool Start();
    // Waits until the thread has ended (returns at once when it never started).
    void WaitForExit();

    // The encoding itself, on the calling thread: what the thread runs.
    void Run();

private:
    static void* ThreadEntry(void* self);
    bool Encode();

    Thread m_Thread;
    ThreadPriority m_Priority;
    std::int32_t m_Id;
    std::vector<GifFrame> m_Frames;
    std::unique_ptr<GifEncoder> m_Encoder;
    std::string m_FilePath;
    GifCompletionCallback m_Completion;
    GifProgressCallback m_Progress;
    bool m_Started = false;
};
} // namespace Game
