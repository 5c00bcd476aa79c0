#pragma once

// The slot a managed member calls its native function through (InternalCalls.h describes internal
// calls). Headers that only declare or call slots include this; making a slot, registering natives
// and the type texts are in InternalCalls.h, which defines the one-argument constructor.

#include <atomic>

namespace scripting
{
using InternalCallFunction = void (*)();

// InternalCallResolve for a caller of the given type text: a function registered with another type
// raises MissingMethodException whose message names the signature and both types.
InternalCallFunction InternalCallResolveTyped(const char* signature, const char* typeText);

template <class Signature>
class InternalCall;

// One per managed member: resolves at the first call and caches the function. Racing first calls
// store the same pointer; the slot is atomic so the race is well defined.
template <class R, class... Args>
class InternalCall<R(Args...)>
{
public:
    using Function = R (*)(Args...);
    // The slot of a signature text, checked against the text of R(Args...) (InternalCalls.h).
    constexpr explicit InternalCall(const char* signature);
    constexpr InternalCall(const char* signature, const char* typeText)
        : m_Signature(signature), m_TypeText(typeText)
    {
    }

    R operator()(Args... args)
    {
        Function function = m_Slot.load(std::memory_order_relaxed);
        if (function == nullptr) [[unlikely]]
        {
            function = reinterpret_cast<Function>(InternalCallResolveTyped(m_Signature, m_TypeText));
            m_Slot.store(function, std::memory_order_relaxed);
        }
        return function(args...);
    }

    bool IsResolved() const { return m_Slot.load(std::memory_order_relaxed) != nullptr; }
    const char* Signature() const { return m_Signature; }

private:
    const char* m_Signature;
    const char* m_TypeText;
    std::atomic<Function> m_Slot{nullptr};
};
} // namespace scripting
