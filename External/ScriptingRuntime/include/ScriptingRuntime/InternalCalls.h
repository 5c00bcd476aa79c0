#pragma once

// Internal calls: native functions that managed members reach by signature text
// ("Namespace.Class::Member(ParamType,ParamType)"). Native code registers a function under its text,
// usually the part before the parameter list; lookup tries the exact text first, then the text cut
// before its first "(". A managed member resolves its function on its first call through an
// InternalCall object and raises MissingMethodException (message: the signature text) when none is
// registered. Registration and lookup are thread-safe.

#include <atomic>

namespace scripting
{
using InternalCallFunction = void (*)();

// Registers (or replaces) the function for a name. False for a null name or function.
bool InternalCallRegister(const char* name, InternalCallFunction function);
InternalCallFunction InternalCallLookup(const char* signature);
// InternalCallLookup, raising MissingMethodException with the signature text when absent.
InternalCallFunction InternalCallResolve(const char* signature);

template <class Signature>
class InternalCall;

// One per managed member: resolves at the first call and caches the function. Racing first calls
// store the same pointer; the slot is atomic so the race is well defined.
template <class R, class... Args>
class InternalCall<R(Args...)>
{
public:
    using Function = R (*)(Args...);
    constexpr explicit InternalCall(const char* signature) : m_Signature(signature) {}

    R operator()(Args... args)
    {
        Function function = m_Slot.load(std::memory_order_relaxed);
        if (function == nullptr)
        {
            function = reinterpret_cast<Function>(InternalCallResolve(m_Signature));
            m_Slot.store(function, std::memory_order_relaxed);
        }
        return function(args...);
    }

    bool IsResolved() const { return m_Slot.load(std::memory_order_relaxed) != nullptr; }

private:
    const char* m_Signature;
    std::atomic<Function> m_Slot{nullptr};
};

template <class F>
bool InternalCallRegisterFunction(const char* name, F* function)
{
    return InternalCallRegister(name, reinterpret_cast<InternalCallFunction>(function));
}
} // namespace scripting
