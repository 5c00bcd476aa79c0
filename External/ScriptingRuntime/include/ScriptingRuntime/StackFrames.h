#pragma once

// The calling thread's managed frames, for stack traces. Every call through RuntimeInvoke records
// the method it enters for the time of the call; managed code written in C++ that calls another
// managed member directly may record a frame of its own with a ManagedFrameScope (optionally with
// the source position, which the trace prints as the frame's location). Frames live in a fixed
// per-thread block of plain records (no managed references), so recording allocates nothing and
// any thread, attached or not, may record and read its own frames. Deeper than kMaxRecordedFrames,
// frames are counted but not recorded.

#include "ScriptingRuntime/ClassRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scripting
{
struct ManagedFrame
{
    MethodRecord* method = nullptr; // may be null for a frame known only by its class
    ClassRecord* klass = nullptr;   // the method's declaring class
    const char* fileName = nullptr; // null: no location
    std::int32_t line = 0;
};

inline constexpr std::size_t kMaxRecordedFrames = 128;

namespace detail
{
struct ThreadFrames
{
    ManagedFrame frames[kMaxRecordedFrames];
    std::size_t depth;
};
// Constant-initialised, so reaching it costs no initialisation check.
inline thread_local ThreadFrames t_ThreadFrames{};
} // namespace detail

// Records a frame for the scope's lifetime, on the constructing thread. The scope keeps the depth it
// found and puts it back when it ends (scopes nest, so that is the depth less its own frame): the end
// is one store, with no read of the depth the call's frames changed, so a call through here is not
// held up waiting for the depth its own entry wrote.
class ManagedFrameScope
{
public:
    explicit ManagedFrameScope(MethodRecord* method, const char* fileName = nullptr, std::int32_t line = 0)
        : m_Frames(detail::t_ThreadFrames), m_Depth(m_Frames.depth)
    {
        Record(method, method != nullptr ? method->m_Class : nullptr, fileName, line);
    }
    ManagedFrameScope(ClassRecord* klass, MethodRecord* method, const char* fileName, std::int32_t line)
        : m_Frames(detail::t_ThreadFrames), m_Depth(m_Frames.depth)
    {
        Record(method, klass != nullptr ? klass : (method != nullptr ? method->m_Class : nullptr), fileName,
               line);
    }
    ~ManagedFrameScope() { m_Frames.depth = m_Depth; }
    ManagedFrameScope(const ManagedFrameScope&) = delete;
    ManagedFrameScope& operator=(const ManagedFrameScope&) = delete;

private:
    void Record(MethodRecord* method, ClassRecord* klass, const char* fileName, std::int32_t line)
    {
        if (m_Depth < kMaxRecordedFrames)
            m_Frames.frames[m_Depth] = ManagedFrame{method, klass, fileName, line};
        m_Frames.depth = m_Depth + 1;
    }

    detail::ThreadFrames& m_Frames;
    std::size_t m_Depth;
};

// Frames of the calling thread, counted past the recorded ones.
std::size_t ThreadFrameDepth();
// The recorded frames, innermost first, without the `skip` innermost ones.
std::vector<ManagedFrame> ThreadCaptureFrames(std::size_t skip);
} // namespace scripting
