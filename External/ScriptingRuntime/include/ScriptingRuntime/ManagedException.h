#pragma once

// Managed exceptions. Raising throws an Ra2DizExceptionWrapper, a C++ exception that keeps the managed
// exception alive through a strong GC handle (the carrier itself lives in memory the collector does not
// scan). Native frames between the raise and the nearest invoker unwind normally; the invoker turns
// the carrier back into the managed exception it returns to its caller. Creating an exception does
// not raise it.

#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>

namespace scripting
{
struct Exception : Object
{
    SCRIPTING_OBJECT(Exception, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Exception.members.inc"
};

struct SystemException : Exception
{
    SCRIPTING_OBJECT(SystemException, Exception)
};
struct ArgumentException : SystemException
{
    SCRIPTING_OBJECT(ArgumentException, SystemException)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/ArgumentException.members.inc"
};
struct ArgumentNullException : ArgumentException
{
    SCRIPTING_OBJECT(ArgumentNullException, ArgumentException)
};
struct ArgumentOutOfRangeException : ArgumentException
{
    SCRIPTING_OBJECT(ArgumentOutOfRangeException, ArgumentException)
};
struct NullReferenceException : SystemException
{
    SCRIPTING_OBJECT(NullReferenceException, SystemException)
};
struct InvalidCastException : SystemException
{
    SCRIPTING_OBJECT(InvalidCastException, SystemException)
};
struct InvalidOperationException : SystemException
{
    SCRIPTING_OBJECT(InvalidOperationException, SystemException)
};
struct IndexOutOfRangeException : SystemException
{
    SCRIPTING_OBJECT(IndexOutOfRangeException, SystemException)
};
struct ArithmeticException : SystemException
{
    SCRIPTING_OBJECT(ArithmeticException, SystemException)
};
struct OverflowException : ArithmeticException
{
    SCRIPTING_OBJECT(OverflowException, ArithmeticException)
};
struct OutOfMemoryException : SystemException
{
    SCRIPTING_OBJECT(OutOfMemoryException, SystemException)
};
struct NotSupportedException : SystemException
{
    SCRIPTING_OBJECT(NotSupportedException, SystemException)
};
struct NotImplementedException : SystemException
{
    SCRIPTING_OBJECT(NotImplementedException, SystemException)
};
struct MemberAccessException : SystemException
{
    SCRIPTING_OBJECT(MemberAccessException, SystemException)
};
struct MissingMemberException : MemberAccessException
{
    SCRIPTING_OBJECT(MissingMemberException, MemberAccessException)
};
struct MissingMethodException : MissingMemberException
{
    SCRIPTING_OBJECT(MissingMethodException, MissingMemberException)
};

// Carries a raised managed exception through native frames. Copies hold their own handle.
class Ra2DizExceptionWrapper
{
public:
    explicit Ra2DizExceptionWrapper(Exception* exception);
    Ra2DizExceptionWrapper(const Ra2DizExceptionWrapper& other);
    Ra2DizExceptionWrapper& operator=(const Ra2DizExceptionWrapper&) = delete;
    ~Ra2DizExceptionWrapper();

    Exception* Get() const;

private:
    GCHandle m_Handle;
};

// Creation. A null message gives the class's default message. Null when the class is not an
// exception class or cannot be found (logged).
Exception* ExceptionNew(ClassRecord* exceptionClass, const char* message);
Exception* ExceptionFromName(ImageRecord* image, const char* nameSpace, const char* name,
                             const char* message);
ArgumentException* ExceptionNewArgument(const char* message, const char* paramName);
ArgumentNullException* ExceptionNewArgumentNull(const char* paramName);
// Sets the message to exactly `message`, the empty text included.
void ExceptionSetMessage(Exception* exception, const char* message);
String* ExceptionGetMessage(Exception* exception);
String* ExceptionGetParamName(Exception* exception); // null unless an ArgumentException

// The text of the overflow raised by arithmetic and array creation.
inline constexpr const char* kOverflowMessage = "Arithmetic operation resulted in an overflow.";

// Raising; none returns.
[[noreturn]] void Raise(Exception* exception);
[[noreturn]] void RaiseByName(ImageRecord* image, const char* nameSpace, const char* name,
                              const char* message);
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseArgumentNull(const char* paramName);

// Hands a failure to the caller: stores it in `*out` when out is given, else raises it. Returns null
// so failing functions can `return Fail(...)`.
std::nullptr_t ReportException(Exception* exception, Exception** out);
} // namespace scripting
