// Exception creation, default messages, raising and the carrier.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

#include <atomic>
#include <string>

namespace scripting
{
namespace
{
// Creates managed exceptions, picks their default messages and carries them through C++ throws.
// ExceptionNew is the common way to create one; Raise wraps the result in Ra2DizExceptionWrapper,
// whose handle keeps the managed object alive while the C++ exception travels. ReportException
// lets a function either store the failure for its caller or throw it. A preallocated
// out-of-memory exception replaces any exception that could not be created, which is why
// ExceptionNew prepares it before doing anything else.
struct DefaultMessage
{
    // A function rather than a record, so the table can be initialised without resolving any
    // class; the class is looked up when a message is needed.
    ClassRecord* (*klass)();
    const char* text;
};

// The order of entries does not decide between related classes, because DefaultMessageOf searches
// the whole table for one class before it moves to the parent.
const DefaultMessage kDefaultMessages[] = {
    {&NullReferenceException::ManagedClass, "Object reference not set to an instance of an object."},
    {&ArgumentNullException::ManagedClass, "Value cannot be null."},
    {&ArgumentOutOfRangeException::ManagedClass, "Specified argument was out of the range of valid values."},
    {&ArgumentException::ManagedClass, "Value does not fall within the expected range."},
    {&InvalidCastException::ManagedClass, "Specified cast is not valid."},
    {&InvalidOperationException::ManagedClass,
     "Operation is not valid due to the current state of the object."},
    {&IndexOutOfRangeException::ManagedClass, "Index was outside the bounds of the array."},
    {&OverflowException::ManagedClass, kOverflowMessage},
    {&ArithmeticException::ManagedClass, "Overflow or underflow in the arithmetic operation."},
    {&OutOfMemoryException::ManagedClass, "Insufficient memory to continue the execution of the program."},
    {&NotSupportedException::ManagedClass, "Specified method is not supported."},
    {&NotImplementedException::ManagedClass, "The method or operation is not implemented."},
    {&MissingMethodException::ManagedClass, "Attempted to access a missing method."},
};

std::string DefaultMessageOf(ClassRecord* klass)
{
    // The nearest ancestor with an entry wins: a class derived from ArgumentNullException without
    // its own entry gets "Value cannot be null.", not the ArgumentException text. Without any
    // listed ancestor, the text below names the class that was asked for.
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
        for (const DefaultMessage& entry : kDefaultMessages)
            if (entry.klass() == current)
                return entry.text;
    char* name = TypeGetName(ClassGetType(klass));
    std::string text = std::string("Exception of type '") + (name != nullptr ? name : "") + "' was thrown.";
    RuntimeFree(name);
    return text;
}

// Raised in place of an exception that could not be created (the managed heap is exhausted), so that
// a failure never reads as success. Made at initialisation, kept by a strong handle.
std::atomic<GCHandle> g_FallbackHandle{kInvalidGCHandle};

// Returns null until EnsureFallbackException has succeeded once, so callers can still see null
// very early or when memory was short from the start.
Exception* Fallback()
{
    if (GCHandle handle = g_FallbackHandle.load(std::memory_order_acquire))
        return static_cast<Exception*>(GCHandleGetTarget(handle));
    return nullptr;
}

} // namespace

void detail::EnsureFallbackException()
{
    // Cheap once the handle exists. If an earlier attempt ran out of memory, the handle is still
    // invalid and the next call tries again.
    if (g_FallbackHandle.load(std::memory_order_acquire) != kInvalidGCHandle)
        return;
    ClassRecord* klass = OutOfMemoryException::ManagedClass();
    // Allocates directly, because ExceptionNew calls this function first and would recurse without
    // end while no handle is stored.
    auto* exception = static_cast<Exception*>(ObjectNew(klass));
    if (exception == nullptr)
        return;
    exception->m_Message = StringNew(DefaultMessageOf(klass).c_str());
    GCHandle handle = GCHandleNew(exception, true);
    GCHandle expected = kInvalidGCHandle;
    // Two threads may both get this far. One stores its handle; the other finds the slot taken and
    // frees its own, leaving its object to the collector.
    if (!g_FallbackHandle.compare_exchange_strong(expected, handle))
        GCHandleFree(handle);
}

namespace
{
Exception* OrFallback(Exception* exception)
{
    return exception != nullptr ? exception : Fallback();
}
} // namespace

// A null exception is replaced by the fallback, so a failed creation can still be thrown as
// something meaningful.
Ra2DizExceptionWrapper::Ra2DizExceptionWrapper(Exception* exception)
    : m_Handle(GCHandleNew(OrFallback(exception), true))
{
}

// C++ may copy an exception object while throwing or catching it. Each copy gets its own handle,
// since every destructor frees the one it holds.
Ra2DizExceptionWrapper::Ra2DizExceptionWrapper(const Ra2DizExceptionWrapper& other)
    : m_Handle(GCHandleNew(other.Get(), true))
{
}

Ra2DizExceptionWrapper::~Ra2DizExceptionWrapper()
{
    GCHandleFree(m_Handle);
}

Exception* Ra2DizExceptionWrapper::Get() const
{
    return OrFallback(static_cast<Exception*>(GCHandleGetTarget(m_Handle)));
}

Exception* ExceptionNew(ClassRecord* exceptionClass, const char* message)
{
    detail::EnsureFallbackException();
    // A class that is not an exception yields null and a log entry, not the fallback; Raise and
    // ReportException do that substitution later.
    if (!ClassHasParent(exceptionClass, Exception::ManagedClass()))
    {
        detail::Log(LogLevel::kError, "ExceptionNew: %s is not an exception class",
                    exceptionClass != nullptr ? exceptionClass->m_Name.c_str() : "null class");
        return nullptr;
    }
    auto* exception = static_cast<Exception*>(ObjectNew(exceptionClass));
    // The shared fallback is returned before the message is set, so the caller's text does not
    // overwrite its own. Callers may thus receive a class other than the one they asked for.
    if (exception == nullptr)
        return Fallback();
    ExceptionSetMessage(exception, message != nullptr ? message : DefaultMessageOf(exceptionClass).c_str());
    return exception;
}

// An unknown class is logged and gives null, without raising; RaiseByName is the variant that
// turns this into an exception.
Exception* ExceptionFromName(ImageRecord* image, const char* nameSpace, const char* name, const char* message)
{
    ClassRecord* klass = ClassFromName(image, nameSpace, name);
    if (klass == nullptr)
    {
        detail::Log(LogLevel::kError, "Exception class %s.%s not found in %s",
                    nameSpace != nullptr ? nameSpace : "", name != nullptr ? name : "",
                    ImageGetFileName(image));
        return nullptr;
    }
    return ExceptionNew(klass, message);
}

ArgumentException* ExceptionNewArgument(const char* message, const char* paramName)
{
    auto* exception =
        static_cast<ArgumentException*>(ExceptionNew(ArgumentException::ManagedClass(), message));
    // ExceptionNew may have returned the out-of-memory fallback, which is no ArgumentException
    // despite the cast. Writing m_ParamName to it would touch a field it does not have.
    if (exception != nullptr && exception->m_Class != OutOfMemoryException::ManagedClass() &&
        paramName != nullptr)
        exception->m_ParamName = StringNew(paramName);
    return exception;
}

ArgumentNullException* ExceptionNewArgumentNull(const char* paramName)
{
    auto* exception =
        static_cast<ArgumentNullException*>(ExceptionNew(ArgumentNullException::ManagedClass(), nullptr));
    // The same guard as in ExceptionNewArgument: the parameter name must not be written into the
    // fallback.
    if (exception != nullptr && exception->m_Class != OutOfMemoryException::ManagedClass() &&
        paramName != nullptr)
        exception->m_ParamName = StringNew(paramName);
    return exception;
}

void ExceptionSetMessage(Exception* exception, const char* message)
{
    // Null clears the message here, whereas ExceptionNew takes null as a request for the default
    // text.
    if (exception != nullptr)
        exception->m_Message = message != nullptr ? StringNew(message) : nullptr;
}

String* ExceptionGetMessage(Exception* exception)
{
    return exception != nullptr ? exception->m_Message : nullptr;
}

String* ExceptionGetParamName(Exception* exception)
{
    // The class is checked before the downcast, because m_ParamName exists only in
    // ArgumentException and the classes derived from it.
    if (exception == nullptr || !ClassHasParent(exception->m_Class, ArgumentException::ManagedClass()))
        return nullptr;
    return static_cast<ArgumentException*>(exception)->m_ParamName;
}

void Raise(Exception* exception)
{
    throw Ra2DizExceptionWrapper(exception);
}

void RaiseByName(ImageRecord* image, const char* nameSpace, const char* name, const char* message)
{
    Exception* exception = ExceptionFromName(image, nameSpace, name, message);
    // If the named class cannot be found, a MissingMemberException with that name as its message
    // is raised instead, so the failure is not lost.
    if (exception == nullptr)
        exception = ExceptionNew(MissingMemberException::ManagedClass(), name);
    Raise(exception);
}

void RaiseNullReference()
{
    Raise(ExceptionNew(NullReferenceException::ManagedClass(), nullptr));
}

void RaiseArgumentNull(const char* paramName)
{
    Raise(ExceptionNewArgumentNull(paramName));
}

// Returns nullptr so that a function with any pointer result can report and leave in one return
// statement. With no out-parameter it throws and does not return.
std::nullptr_t ReportException(Exception* exception, Exception** out)
{
    if (out == nullptr)
        Raise(exception);
    *out = OrFallback(exception);
    return nullptr;
}

void Exception::Construct()
{
    // Uses the object's actual class, so a derived exception gets the message that suits it rather
    // than the one for Exception.
    m_Message = StringNew(DefaultMessageOf(m_Class).c_str());
}

void Exception::ConstructWithMessage(String* message)
{
    // The string is kept as given; a null message stays null and no default is filled in.
    m_Message = message;
}

String* Exception::GetMessage()
{
    return m_Message;
}
} // namespace scripting
