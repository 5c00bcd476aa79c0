// Method invocation: argument checks and the boundary where a raised managed exception (or any C++
// exception escaping native code) becomes the exception returned to the caller.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

#include <exception>
#include <new>
#include <string>

namespace scripting
{
namespace
{
// Checks calls into managed methods and turns every failure into one managed exception.
// RuntimeInvokeBoxed validates boxed arguments, converts them to raw pointers and hands them to
// RuntimeInvoke. CheckCall decides whether a method can be called at all, and RefuseInvoke repeats
// that check to obtain the exception to report. ReportInvokeException belongs inside a catch
// handler, where it translates whatever is in flight. In these paths a null exception
// out-parameter means the failure is thrown instead of stored.
std::string FullName(ClassRecord* klass)
{
    char* name = TypeGetName(ClassGetType(klass));
    std::string result = name != nullptr ? name : "";
    RuntimeFree(name);
    return result;
}

// Returns null when the call may proceed, otherwise the exception that describes the refusal. It
// does not throw by itself, so the caller chooses between storing and raising.
Exception* CheckCall(MethodRecord* method, std::size_t argumentCount)
{
    if (method == nullptr)
        return ExceptionNewArgumentNull("method");
    if (method->m_Invoker == nullptr)
    {
        const std::string message = "Cannot invoke " + FullName(method->m_Class) + "::" + method->m_Name +
                                    ": the method has no body.";
        return ExceptionNew(MissingMethodException::ManagedClass(), message.c_str());
    }
    // Surplus arguments are accepted: a method with two parameters passes with three arguments and
    // fails with one.
    if (argumentCount < method->m_Parameters.size())
        return ExceptionNewArgument("Parameter count mismatch.", nullptr);
    return nullptr;
}

// Converts a C++ exception that escaped native code into a managed one.
Exception* TranslateCurrentException()
{
    try
    {
        // Rethrows the exception being handled so that the clauses below can sort it by type.
        // Outside a catch handler there is nothing to rethrow and the program would terminate.
        throw;
    }
    catch (const Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    catch (const std::bad_alloc&)
    {
        // This clause has to stay ahead of std::exception, the base of std::bad_alloc, or running
        // out of memory would surface as a plain Exception.
        return ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr);
    }
    catch (const std::exception& error)
    {
        return ExceptionNew(Exception::ManagedClass(), error.what());
    }
    catch (...)
    {
        return ExceptionNew(Exception::ManagedClass(), "A native exception escaped into managed code.");
    }
}
} // namespace

namespace detail
{
std::nullptr_t RefuseInvoke(MethodRecord* method, std::size_t argumentCount, Exception** exception)
{
    Exception* bad = CheckCall(method, argumentCount);
    // RuntimeInvoke refuses only what CheckCall refuses; anything else is a caller's mistake.
    if (bad == nullptr)
        bad = ExceptionNew(Exception::ManagedClass(), "The call was refused without a reason.");
    return ReportException(bad, exception);
}

std::nullptr_t ReportInvokeException(Exception** exception)
{
    // Translate first: both the raise and the store below need the managed object, and the
    // handler's exception is still current here.
    Exception* thrown = TranslateCurrentException();
    if (exception == nullptr)
        Raise(thrown);
    *exception = thrown;
    return nullptr;
}
} // namespace detail

Object* RuntimeInvokeBoxed(MethodRecord* method, void* target, Object** arguments, std::size_t argumentCount,
                           Exception** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (Exception* bad = CheckCall(method, argumentCount))
        return ReportException(bad, exception);
    // From here on the declared parameter count is used, so surplus entries in arguments are not
    // read.
    const std::size_t count = method->m_Parameters.size();
    // The pointer table below is a fixed-size stack array, so a longer parameter list must be
    // refused before the loop writes to it.
    if (count > kMaxConvertedArguments)
        return ReportException(
            ExceptionNew(NotSupportedException::ManagedClass(), "Too many arguments to convert."), exception);
    void* pointers[kMaxConvertedArguments] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        const TypeRecord* parameter = method->m_Parameters[i];
        Object* argument = arguments[i];
        if (ClassIsValueType(parameter->m_Class))
        {
            // The class must match exactly; no widening or enum conversion is tried, and null
            // cannot stand for a value type.
            if (argument == nullptr || argument->m_Class != parameter->m_Class)
            {
                const std::string message = "Argument " + std::to_string(i) + " must be a boxed " +
                                            FullName(parameter->m_Class) + ".";
                return ReportException(ExceptionNewArgument(message.c_str(), nullptr), exception);
            }
            // The callee gets the address inside the box, so a write through a by-reference value
            // parameter changes the caller's boxed object. In the other branch, a by-reference
            // object parameter gets the address of the caller's slot, which the callee can
            // replace.
            pointers[i] = ObjectUnbox(argument);
        }
        else
            pointers[i] = parameter->m_ByRef ? static_cast<void*>(&arguments[i]) : argument;
    }
    return RuntimeInvoke(method, target, pointers, count, exception);
}

namespace detail
{
void RaiseMissingArgument(std::size_t index)
{
    const std::string message = "Argument " + std::to_string(index) + " is missing.";
    Raise(ExceptionNewArgument(message.c_str(), nullptr));
}

void CheckArgumentClass(Object* argument, ClassRecord* expected, std::size_t index)
{
    // Null fits any reference parameter, so it passes without a class to compare.
    if (argument == nullptr || ClassIsSubclassOf(argument->m_Class, expected, true))
        return;
    const std::string message = "Object of type '" + FullName(argument->m_Class) +
                                "' cannot be converted to type '" + FullName(expected) + "' (argument " +
                                std::to_string(index) + ").";
    Raise(ExceptionNewArgument(message.c_str(), nullptr));
}

void CheckTargetClass(Object* target, ClassRecord* expected)
{
    // The target is dereferenced at once, so the caller must have ruled out null.
    if (ClassIsSubclassOf(target->m_Class, expected, true))
        return;
    const std::string message = "Object of type '" + FullName(target->m_Class) +
                                "' is not a target of a method of '" + FullName(expected) + "'.";
    Raise(ExceptionNew(InvalidCastException::ManagedClass(), message.c_str()));
}
} // namespace detail
} // namespace scripting
