#pragma once

// Coroutine enumerators: a managed IEnumerator whose steps are a C++20 coroutine. A function returning
// CoroutineBody may `co_yield` managed objects (numbers are boxed; `co_yield nullptr` yields null) and
// ends with `co_return` or by running off its end:
//
//     static scripting::CoroutineBody Blink(Lamp* self, std::int32_t times)
//     {
//         for (std::int32_t i = 0; i < times; ++i)
//             co_yield self->Toggle();
//     }
//     scripting::IEnumerator* Lamp::StartBlinking() { return CoroutineEnumerator::Start(Blink(this, 3)); }
//
// The coroutine's frame (its parameters and locals, the current yield) is allocated on the collector's
// scanned heap and owned by the enumerator object, so whatever a suspended coroutine refers to stays
// alive while the enumerator does, and the frame is reclaimed with the enumerator. The body starts on
// the first MoveNext. Because an abandoned frame is reclaimed without running destructors, a body keeps
// only managed references and plain values alive across a `co_yield` (no native owners such as
// std::string). A managed exception raised in the body ends the coroutine and leaves MoveNext.
// The enumerator is allocated as scanned memory, which is what keeps the frame alive; the frame is not
// an object, so it is not in the class's reference map and the liveness walk does not look into it.
//
// Dispose ends a suspended coroutine at once: its frame is destroyed where it waits, which runs the
// destructors of the locals in scope there (a body's scope guard can release what it waits for), and
// later MoveNext calls answer false. An abandoned enumerator reclaimed by the collector runs none.
//
// MoveNext, get_Current and Reset are registered as the IEnumerator members and Dispose as the
// IDisposable one, so virtual lookup through the class records finds them. An enumerator is used by
// one attached thread at a time.

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace scripting
{
class CoroutineBody;

namespace detail
{
// The frame allocation of coroutine bodies: scanned, collectable memory; null on failure (logged).
void* AllocateCoroutineFrame(std::size_t size) noexcept;
void FreeCoroutineFrame(void* frame) noexcept;
Object* BoxYield(ClassRecord* valueClass, const void* value);
} // namespace detail

class CoroutineBody
{
public:
    struct promise_type
    {
        Object* m_Yielded = nullptr;
        std::exception_ptr m_Error; // set by a body that raised; rethrown by MoveNext at once

        static void* operator new(std::size_t size) noexcept { return detail::AllocateCoroutineFrame(size); }
        static void operator delete(void* frame) noexcept { detail::FreeCoroutineFrame(frame); }
        static CoroutineBody get_return_object_on_allocation_failure() noexcept { return CoroutineBody(); }

        CoroutineBody get_return_object() noexcept
        {
            return CoroutineBody(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { m_Error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            m_Yielded = nullptr;
            return {};
        }
        template <class T>
        requires std::is_base_of_v<Object, T> std::suspend_always yield_value(T* value)
        noexcept
        {
            m_Yielded = value;
            return {};
        }
        template <class T>
        requires std::is_arithmetic_v<T> std::suspend_always yield_value(T value)
        noexcept
        {
            m_Yielded = detail::BoxYield(collections::ElementClassOf<T>(), &value);
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    CoroutineBody() = default;
    CoroutineBody(CoroutineBody&& other) noexcept : m_Handle(other.m_Handle) { other.m_Handle = nullptr; }
    CoroutineBody& operator=(CoroutineBody&&) = delete;
    CoroutineBody(const CoroutineBody&) = delete;
    ~CoroutineBody()
    {
        if (m_Handle)
            m_Handle.destroy();
    }

    bool IsValid() const { return static_cast<bool>(m_Handle); }
    // Hands the frame to its new owner.
    Handle Release()
    {
        Handle handle = m_Handle;
        m_Handle = nullptr;
        return handle;
    }

private:
    explicit CoroutineBody(Handle handle) : m_Handle(handle) {}
    Handle m_Handle; // owned until Release; the object itself lives on the creator's stack
};

struct CoroutineEnumerator : Object
{
    SCRIPTING_OBJECT(CoroutineEnumerator, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/CoroutineEnumerator.members.inc"

    // An enumerator owning the body's frame. Raises OutOfMemoryException when the frame or the
    // enumerator could not be allocated.
    static CoroutineEnumerator* Create(CoroutineBody body);
    // The same enumerator seen as IEnumerator (what coroutine methods return).
    static IEnumerator* Start(CoroutineBody body)
    {
        return reinterpret_cast<IEnumerator*>(Create(std::move(body)));
    }
};

enum class CoroutineState : std::int32_t
{
    kSuspended = 0,
    kRunning = 1,
    kFinished = 2,
};
} // namespace scripting
