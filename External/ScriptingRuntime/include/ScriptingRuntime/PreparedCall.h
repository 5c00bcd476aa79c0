#pragma once

// A call of one method on one target, checked once and then made many times. RuntimeInvoke checks
// every call (a method with a body, enough arguments, a static method's ignored target) and records
// a full frame; a caller that keeps the same method and target across many calls (an event's
// listener call) prepares the call when either changes and then calls through the prepared record:
// the call is a frame record of two stores, the depth and the invoker. The invoker keeps its own argument and
// target checks, and an exception escaping the method is translated and raised as RuntimeInvoke
// raises it with a null `exception`.
//
// A prepared call holds the target unretained: the caller keeps it reachable (through the delegate
// it was prepared from) for as long as it calls. Any thread attached to the runtime; the frame is
// the calling thread's.

#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/StackFrames.h"

#include <cstddef>

namespace scripting
{
struct PreparedCall
{
    MethodInvoker invoker = nullptr; // null: not prepared
    void* target = nullptr;          // null for a static method
    MethodRecord* method = nullptr;
    ClassRecord* klass = nullptr; // the method's declaring class, for the frame
};

// Fills `call` for calls of the method on the target with `argumentCount` arguments and answers
// true, or empties it and answers false when RuntimeInvoke would refuse such a call (those callers
// call through RuntimeInvoke, which reports the refusal).
bool PrepareCall(PreparedCall& call, MethodRecord* method, void* target, std::size_t argumentCount);

namespace detail
{
// Where frames deeper than the recorded ones are written, so that a call records unconditionally.
inline thread_local ManagedFrame t_UnrecordedFrame{};
} // namespace detail

// Prepared calls made one after another from one place (an event's listeners): the calling
// thread's frame slot is found once, and each call records its frame with two stores and sets the
// depth, which it puts back when the call returns or raises. Use a run only at the frame depth it
// was made at, and on the thread that made it.
class PreparedCallRun
{
public:
    PreparedCallRun()
        : m_Frames(detail::t_ThreadFrames), m_Depth(m_Frames.depth),
          m_Slot(m_Depth < kMaxRecordedFrames ? &m_Frames.frames[m_Depth] : &detail::t_UnrecordedFrame)
    {
    }
    PreparedCallRun(const PreparedCallRun&) = delete;
    PreparedCallRun& operator=(const PreparedCallRun&) = delete;

    // Calls a prepared call (`call.invoker` not null) with arguments in the convention of Invoke.h.
    Object* Invoke(const PreparedCall& call, void* const* arguments)
    {
        try
        {
            *m_Slot = ManagedFrame{call.method, call.klass, nullptr, 0};
            m_Frames.depth = m_Depth + 1;
            Object* result = call.invoker(call.target, arguments);
            m_Frames.depth = m_Depth;
            return result;
        }
        catch (...)
        {
            m_Frames.depth = m_Depth;
            return detail::ReportInvokeException(nullptr);
        }
    }

private:
    detail::ThreadFrames& m_Frames;
    std::size_t m_Depth;
    ManagedFrame* m_Slot;
};

// One prepared call in a run of its own.
inline Object* InvokePrepared(const PreparedCall& call, void* const* arguments)
{
    PreparedCallRun run;
    return run.Invoke(call, arguments);
}
} // namespace scripting
