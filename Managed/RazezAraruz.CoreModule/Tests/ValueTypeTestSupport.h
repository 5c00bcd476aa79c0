#pragma once
// Helpers of the vector and rotation tests: the class of a managed exception a call raises, methods
// found by name and parameter classes, invocation of a value type's members as managed callers make
// it, and exact float comparison.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace valuetypetests
{
// The class of the managed exception the call raised, or null when it returned.
template <class F>
scripting::ClassRecord* RaisedClass(F&& call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return scripting::ObjectGetClass(carrier.Get());
    }
    return nullptr;
}

template <class F>
bool RaisesIndexOutOfRange(F&& call)
{
    return RaisedClass(call) == scripting::IndexOutOfRangeException::ManagedClass();
}

// The method of the class with the name whose parameters are exactly these classes (by value).
inline scripting::MethodRecord* FindMethod(scripting::ClassRecord* klass, const char* name,
                                           std::initializer_list<scripting::ClassRecord*> parameters)
{
    scripting::EnsureClassDescribed(klass);
    for (std::size_t i = 0; i < scripting::ClassGetMethodCount(klass); ++i)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(klass, i);
        if (std::strcmp(scripting::MethodGetName(method), name) != 0 ||
            scripting::MethodGetParamCount(method) != parameters.size())
            continue;
        bool match = true;
        std::size_t index = 0;
        for (scripting::ClassRecord* parameter : parameters)
            match = match && scripting::MethodGetParamType(method, index++) == &parameter->m_Type;
        if (match)
            return method;
    }
    return nullptr;
}

template <class T>
scripting::ClassRecord* ClassOf()
{
    return scripting::ManagedClassOf<T>::Get();
}

// Invokes the method on `target` (null for statics; a value type's value is passed as if boxed) and
// copies the boxed result into R. The exception, if any, is stored in `*exception`.
template <class R>
R InvokeFor(scripting::MethodRecord* method, void* target, std::initializer_list<void*> arguments,
            scripting::Exception** exception)
{
    R result{};
    // The box's address: the value's own less the header (plain address arithmetic, as the value
    // need not lie inside a box at all).
    void* self =
        target != nullptr
            ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(target) - scripting::kBoxedDataOffset)
            : nullptr;
    scripting::Object* box =
        scripting::RuntimeInvoke(method, self, arguments.begin(), arguments.size(), exception);
    if (box != nullptr)
        std::memcpy(&result, scripting::ObjectUnbox(box), sizeof(R));
    return result;
}

template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A seeded sequence of draws from a small pool of values (chosen where rounding, signed zeros and
// overflow show), the same on every run.
class PoolDraws
{
public:
    template <std::size_t N>
    PoolDraws(const float (&pool)[N], std::uint32_t seed) : m_Pool(pool), m_Count(N), m_State(seed)
    {
    }
    float Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_Pool[(m_State >> 12) % m_Count];
    }

private:
    const float* m_Pool;
    std::uint32_t m_Count;
    std::uint32_t m_State;
};

inline std::string Utf8(scripting::String* text)
{
    std::string out;
    EXPECT_TRUE(scripting::StringToUtf8(text, out));
    return out;
}
} // namespace valuetypetests
