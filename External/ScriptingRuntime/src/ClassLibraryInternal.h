#pragma once

// Private to the class-library units: raising helpers with the class library's parameter names.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace scripting::detail
{
[[noreturn]] inline void RaiseArgumentOutOfRange(const char* paramName, const char* message)
{
    auto* exception =
        static_cast<ArgumentException*>(ExceptionNew(ArgumentOutOfRangeException::ManagedClass(), message));
    if (exception != nullptr && exception->m_Class == ArgumentOutOfRangeException::ManagedClass())
        exception->m_ParamName = StringNew(paramName);
    Raise(exception);
}

// A managed string of UTF-16 units; raises OutOfMemoryException when it cannot be made.
inline String* StringOrRaise(const char16_t* units, std::size_t count)
{
    String* string = StringNewUtf16(units, count);
    if (string == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return string;
}
} // namespace scripting::detail
