// Coroutine enumerators: frames on the collector's heap, stepping and the IEnumerator members.

#include "ObjectAllocation.h"
#include "RuntimeInternal.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <cstddef>

namespace scripting
{
namespace detail
{
// Runs C++ coroutines as managed enumerators. The frame lives in collector-scanned memory and is
// first owned by a CoroutineBody; Create moves it into an enumerator object, and MoveNext resumes
// it one yield at a time. m_State guards against re-entry, and m_Frame is null once the body has
// ended, failed or been disposed. Every ending goes through Finish, which destroys the frame.
void* AllocateCoroutineFrame(std::size_t size) noexcept
{
    EnsureRuntimeInitialized();
    if (!ThreadIsAttached())
    {
        Log(LogLevel::kError, "Coroutine frame allocated on a thread not attached to the runtime");
        return nullptr;
    }
    // Scanned memory: the frame holds the body's managed references. Taken from this thread's lists
    // like an object, never from the collector's own per-thread lists (see ObjectAllocation.h).
    void* frame = AllocateScannedMemory(size);
    if (frame == nullptr)
        Log(LogLevel::kError, "Out of managed memory allocating a %zu-byte coroutine frame", size);
    return frame;
}

void FreeCoroutineFrame(void* frame) noexcept
{
    // Returns the memory at once instead of waiting for a collection, so nothing may use the frame
    // afterwards.
    GC_FREE(frame);
}

Object* BoxYield(ClassRecord* valueClass, const void* value)
{
    return ValueBox(valueClass, value);
}
} // namespace detail

namespace
{
CoroutineBody::Handle FrameOf(CoroutineEnumerator* enumerator)
{
    return CoroutineBody::Handle::from_address(enumerator->m_Frame);
}

// Can be called again after the end, since a null frame skips the destroy. Destroying a suspended
// frame runs the destructors of the body's live locals, so it must not happen while the body is
// running.
void Finish(CoroutineEnumerator* enumerator)
{
    if (enumerator->m_Frame != nullptr)
        FrameOf(enumerator).destroy();
    enumerator->m_Frame = nullptr;
    enumerator->m_State = static_cast<std::int32_t>(CoroutineState::kFinished);
}
} // namespace

CoroutineEnumerator* CoroutineEnumerator::Create(CoroutineBody body)
{
    if (!body.IsValid())
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // Allocating the enumerator may collect: the frame is still owned by `body` on this stack.
    auto* enumerator = static_cast<CoroutineEnumerator*>(ObjectNew(ManagedClass()));
    if (enumerator == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // Ownership moves only once the enumerator exists; if its creation fails above, `body` still
    // holds the frame.
    enumerator->m_Frame = body.Release().address();
    enumerator->m_State = static_cast<std::int32_t>(CoroutineState::kSuspended);
    return enumerator;
}

bool CoroutineEnumerator::MoveNext()
{
    // Catches a body that advances its own enumerator: resuming a coroutine that isn't suspended
    // is undefined behaviour in C++.
    if (m_State == static_cast<std::int32_t>(CoroutineState::kRunning))
        collections::RaiseInvalidOperation("The coroutine is already running.");
    if (m_Frame == nullptr)
        return false;
    CoroutineBody::Handle frame = FrameOf(this);
    m_State = static_cast<std::int32_t>(CoroutineState::kRunning);
    frame.resume();
    m_State = static_cast<std::int32_t>(CoroutineState::kSuspended);
    if (frame.promise().m_Error)
    {
        // The error is stored inside the frame, so it is copied out before Finish destroys that
        // frame, then rethrown to the caller.
        std::exception_ptr error = frame.promise().m_Error;
        frame.promise().m_Error = nullptr;
        Finish(this);
        std::rethrow_exception(error);
    }
    if (frame.done())
    {
        // m_Current keeps the last yielded value here; only Dispose clears it.
        Finish(this);
        return false;
    }
    m_Current = frame.promise().m_Yielded;
    return true;
}

void CoroutineEnumerator::Dispose()
{
    if (m_State == static_cast<std::int32_t>(CoroutineState::kRunning))
        collections::RaiseInvalidOperation("The coroutine is running; it cannot be disposed from inside.");
    // Drops the reference so that this enumerator no longer keeps the last yielded object alive.
    m_Current = nullptr;
    Finish(this);
}

void CoroutineEnumerator::Reset()
{
    // A resumed frame can't be rewound to its start, so this raises in every state.
    Raise(ExceptionNew(NotSupportedException::ManagedClass(), nullptr));
}

Object* CoroutineEnumerator::GetCurrent()
{
    return m_Current;
}

#define SCRIPTING_MEMBERS_DEFINE CoroutineEnumerator
#include "ScriptingRuntime/CoroutineEnumerator.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::CoroutineEnumerator, "System.Runtime.CompilerServices", "CoroutineEnumerator",
                scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Implements<scripting::IEnumerator>();
    builder.Implements<scripting::IDisposable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/CoroutineEnumerator.members.inc"
}
