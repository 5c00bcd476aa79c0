/*
 * Creates, raises and logs managed exceptions from native code. Messages are formatted into fixed
 * stack buffers and cut at a whole UTF-8 character, then attached to an exception class found by
 * name, with System.Exception as the substitute when that class is missing. The throwing functions
 * build their exception through the same helpers and hand it to one raising function. For logging,
 * an exception is turned into text by the core module's managed utility, or from its own fields
 * when that method is not available, and is then dispatched as a log entry. Lookups in the core
 * table here never start a build, so exceptions can be made and logged while tables are still
 * being filled.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// Length of the longest prefix of text[0, length) that ends on a whole UTF-8 sequence. Only the last
// sequence can be incomplete after a byte cut; bytes that were not well-formed before are left as they are.
size_t WholeUtf8Length(const char* text, size_t length)
{
    // Steps back over at most three continuation bytes (10xxxxxx), the most a four-byte sequence
    // can have, to reach the byte that should be the lead.
    size_t start = length;
    size_t continuation = 0;
    while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
    {
        --start;
        ++continuation;
    }
    // Nothing but continuation bytes up to the start: there is no lead byte to judge by, so the
    // text is left alone.
    if (start == 0)
        return length;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    // The high bits of the lead byte give the sequence's full length. Zero remains for ASCII and
    // for bytes that are no lead, and the text is then kept whole.
    size_t expected = 0;
    if ((lead & 0xE0) == 0xC0)
        expected = 2;
    else if ((lead & 0xF0) == 0xE0)
        expected = 3;
    else if ((lead & 0xF8) == 0xF0)
        expected = 4;
    // The euro sign is E2 82 AC. With all three bytes, continuation is 2 and 2 + 1 reaches the
    // expected 3, so the length stands. Cut to E2 82, continuation is 1, 2 falls short of 3, and
    // the text ends before E2.
    if (expected == 0 || continuation + 1 >= expected)
        return length;
    return start - 1; // the last sequence was cut: drop its lead byte and what follows
}

// Formats into buffer (capacity bytes, NUL included) and returns the text's length: cut at the last
// whole UTF-8 sequence that fits, 0 on a formatting error.
size_t FormatInto(char* buffer, size_t capacity, const char* format, va_list args)
{
    // Makes the buffer a valid empty string for the null-format return.
    buffer[0] = '\0';
    if (format == nullptr)
        return 0;
    const int written = std::vsnprintf(buffer, capacity, format, args);
    if (written < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had, not what it stored. With capacity
    // 8 and a 10-character text it returns 10 while the buffer holds 7 characters, so the length
    // is worked out again from those 7. A result equal to the capacity is a cut too, because the
    // terminator takes one byte.
    size_t length = static_cast<size_t>(written);
    if (length >= capacity)
        length = WholeUtf8Length(buffer, capacity - 1);
    buffer[length] = '\0';
    return length;
}

// Two cases lead to System.Exception: no class was given, or creating an object of that class gave
// null. The message is kept in both.
ScriptingExceptionPtr NewOfClass(ScriptingClassPtr klass, const char* message)
{
    ScriptingExceptionPtr exception = klass != nullptr ? scripting::ExceptionNew(klass, message) : nullptr;
    if (exception == nullptr)
        exception = scripting::ExceptionNew(scripting::Exception::ManagedClass(), message);
    return exception;
}

ScriptingExceptionPtr NewByName(const char* nameSpace, const char* className, const char* message)
{
    // Searches the corlib image only, so an exception class from another assembly is not found
    // here and its message goes out under System.Exception.
    ScriptingClassPtr klass = scripting::ClassFromName(scripting::CorlibImage(), nameSpace, className);
    // A null passed to %s is undefined behaviour, so null names are printed as empty text.
    if (klass == nullptr)
        ErrorStringMsg("The exception class %s.%s was not found; System.Exception carries its message",
                       nameSpace != nullptr ? nameSpace : "", className != nullptr ? className : "");
    return NewOfClass(klass, message);
}

ScriptingExceptionPtr NewByNameV(const char* nameSpace, const char* className, const char* format,
                                 va_list args)
{
    char message[kScriptingExceptionMessageBufferSize];
    FormatInto(message, sizeof(message), format, args);
    return NewByName(nameSpace, className, message);
}

// Prefers the handle in the core table and falls back to a lookup by name. The table may be absent
// or still filling, which is why both the table and its row are tested.
ScriptingClassPtr DurezExceptionClass()
{
    if (const auto* table = static_cast<const CoreScriptingClasses*>(
            GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule())))
        if (table->durezException != nullptr)
            return table->durezException;
    return ScriptingFindClass(kCoreModuleAssembly, kDurezExceptionNamespace, kDurezExceptionClassName);
}

// Takes the row as a pointer to member, so the table's null test sits in one place. Null means
// either no table or an unresolved row, and the caller treats both alike.
ScriptingMethodPtr CoreTableMethodIfBuilt(ScriptingMethodPtr CoreScriptingClasses::*row)
{
    const auto* table = static_cast<const CoreScriptingClasses*>(
        GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()));
    return table != nullptr ? table->*row : nullptr;
}

void ConvertSlot(ScriptingObjectPtr slot, core::string& out)
{
    // The managed side fills the slot, so the object's class is compared with String before the
    // cast. A null or an object of another class becomes empty text.
    if (slot == nullptr || scripting::ObjectGetClass(slot) != scripting::StringClass())
    {
        out.assign("");
        return;
    }
    ManagedStringToCoreString(out, reinterpret_cast<const scripting::String*>(slot));
}

// The managed utility's texts; false (logged once) when it raised.
bool ExtractThroughManagedUtility(ScriptingMethodPtr method, ScriptingExceptionPtr exception,
                                  core::string& message, core::string& stackTrace)
{
    // The slots live on this stack frame, which the collector scans.
    ScriptingObjectPtr messageSlot = nullptr;
    ScriptingObjectPtr stackTraceSlot = nullptr;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    invocation.logException = false; // never logged, so never extracted in turn
    ScriptingArgumentsAddManagedObject(invocation.arguments, exception);
    ScriptingArgumentsAddOutPointer(invocation.arguments, &messageSlot);
    ScriptingArgumentsAddOutPointer(invocation.arguments, &stackTraceSlot);
    // Passing an out-pointer keeps the second exception in this function instead of letting it
    // travel further.
    ScriptingExceptionPtr second = nullptr;
    ScriptingInvocationInvoke(invocation, &second);
    if (second != nullptr)
    {
        ErrorStringMsg(
            "Couldn't extract exception string from exception (another exception of class '%s' was "
            "thrown while processing the stack trace)",
            ScriptingClassGetName(scripting::ObjectGetClass(second)));
        return false;
    }
    // The texts are copied into native strings before this frame, and with it the slots, goes
    // away.
    ConvertSlot(messageSlot, message);
    ConvertSlot(stackTraceSlot, stackTrace);
    return true;
}

// Without the core module's utility: "Namespace.Class: message" and the trace the runtime recorded.
void ExtractFromFields(ScriptingExceptionPtr exception, core::string& message, core::string& stackTrace)
{
    ScriptingClassPtr klass = scripting::ObjectGetClass(exception);
    const char* nameSpace = ScriptingClassNamespace(klass);
    core::string text;
    ManagedStringToCoreString(text, scripting::ExceptionGetMessage(exception));
    message.assign(nameSpace);
    // The namespace is dereferenced here, so it must be a string, empty for a class outside any
    // namespace, and not null.
    if (*nameSpace != '\0')
        message.append(".");
    message.append(ScriptingClassGetName(klass));
    message.append(": ");
    message.append(text);
    ManagedStringToCoreString(stackTrace, exception->m_StackTrace);
}
} // namespace

// Text longer than the stack buffer is cut, not grown. A null format or a formatting error gives
// an empty string.
void FormatCoreStringV(core::string& out, const char* format, va_list args)
{
    char buffer[kFormatCoreStringBufferSize];
    const size_t length = FormatInto(buffer, sizeof(buffer), format, args);
    out.assign(buffer, length);
}

void FormatCoreString(core::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatCoreStringV(out, format, args);
    va_end(args);
}

ScriptingExceptionPtr NewExceptionByName(const char* nameSpace, const char* className, const char* format,
                                         va_list args)
{
    return NewByNameV(nameSpace, className, format, args);
}

// Works only inside a variadic function whose last named parameter is called format, since
// va_start names it. It declares locals and ends in a return, so it has to be the whole body; the
// caller's semicolon completes the return.
#define SCRIPTING_NEW_FORMATTED(nameSpace, className)                                                        \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    ScriptingExceptionPtr exception = NewByNameV(nameSpace, className, format, args);                        \
    va_end(args);                                                                                            \
    return exception

ScriptingExceptionPtr NewArgumentException(const char* format, ...)
{
    SCRIPTING_NEW_FORMATTED("System", "ArgumentException");
}

ScriptingExceptionPtr NewNullReferenceExceptionFormat(const char* format, ...)
{
    SCRIPTING_NEW_FORMATTED("System", "NullReferenceException");
}

ScriptingExceptionPtr NewInvalidOperationException(const char* format, ...)
{
    SCRIPTING_NEW_FORMATTED("System", "InvalidOperationException");
}

ScriptingExceptionPtr NewIndexOutOfRangeException(const char* format, ...)
{
    SCRIPTING_NEW_FORMATTED("System", "IndexOutOfRangeException");
}

#undef SCRIPTING_NEW_FORMATTED

ScriptingExceptionPtr NewNullReferenceException()
{
    // An empty text, not null: null would give the class's default message.
    return NewOfClass(scripting::NullReferenceException::ManagedClass(), "");
}

ScriptingExceptionPtr NewArgumentNullException(const char* parameterName)
{
    // The runtime's own maker comes first. If it gives null, the plain class is used with a null
    // message, which yields that class's default text, and the parameter name is lost.
    ScriptingExceptionPtr exception = scripting::ExceptionNewArgumentNull(parameterName);
    return exception != nullptr ? exception
                                : NewOfClass(scripting::ArgumentNullException::ManagedClass(), nullptr);
}

// A null signature becomes empty text, because a null message would bring up the class's default
// text instead.
ScriptingExceptionPtr NewMissingMethodException(const char* signature)
{
    return NewOfClass(scripting::MissingMethodException::ManagedClass(),
                      signature != nullptr ? signature : "");
}

ScriptingExceptionPtr NewDurezExceptionV(const char* format, va_list args)
{
    char message[kScriptingExceptionMessageBufferSize];
    FormatInto(message, sizeof(message), format, args);
    ScriptingClassPtr klass = DurezExceptionClass();
    // The miss is logged here, as the shared helper below replaces a null class without a word.
    if (klass == nullptr)
        ErrorStringMsg("%s.%s was not found in [%s]; System.Exception carries its message",
                       kDurezExceptionNamespace, kDurezExceptionClassName, kCoreModuleAssembly);
    return NewOfClass(klass, message);
}

// Keeps the exception in a local so that va_end runs before the return.
ScriptingExceptionPtr NewDurezException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = NewDurezExceptionV(format, args);
    va_end(args);
    return exception;
}

// The common end of the throwing functions. A null exception, which the makers can return when
// even the substitute could not be created, is replaced by a NullReferenceException so that
// something is still raised.
void ThrowManagedException(ScriptingExceptionPtr exception)
{
    if (exception == nullptr)
        scripting::Raise(NewNullReferenceException());
    scripting::Raise(exception);
}

void ThrowExceptionByName(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = NewByNameV(nameSpace, className, format, args);
    // The argument list is ended before raising, since control is not expected to come back here
    // afterwards.
    va_end(args);
    ThrowManagedException(exception);
}

// The argument is an expression that uses args and format; it is expanded between va_start and
// va_end, so the formatting happens while the list is valid. As with the other macro, the last
// named parameter must be called format.
#define SCRIPTING_THROW_FORMATTED(make)                                                                      \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    ScriptingExceptionPtr exception = make;                                                                  \
    va_end(args);                                                                                            \
    ThrowManagedException(exception)

// The class name is looked up in the System namespace only; an unknown name is logged and raised
// as System.Exception with the same message.
void ThrowSystemExceptionByName(const char* className, const char* format, ...)
{
    SCRIPTING_THROW_FORMATTED(NewByNameV("System", className, format, args));
}

void ThrowArgumentException(const char* format, ...)
{
    SCRIPTING_THROW_FORMATTED(NewByNameV("System", "ArgumentException", format, args));
}

void ThrowNullReferenceWithMessage(const char* format, ...)
{
    SCRIPTING_THROW_FORMATTED(NewByNameV("System", "NullReferenceException", format, args));
}

void ThrowIndexOutOfRange(const char* format, ...)
{
    SCRIPTING_THROW_FORMATTED(NewByNameV("System", "IndexOutOfRangeException", format, args));
}

// Goes through the core module's exception class, not the corlib lookup used by the neighbouring
// functions.
void ThrowDurezExceptionFormat(const char* format, ...)
{
    SCRIPTING_THROW_FORMATTED(NewDurezExceptionV(format, args));
}

#undef SCRIPTING_THROW_FORMATTED

void ThrowArgumentNullException(const char* parameterName)
{
    ThrowManagedException(NewArgumentNullException(parameterName));
}

void ThrowNullReferenceException()
{
    ThrowManagedException(NewNullReferenceException());
}

void ThrowMissingMethodException(const char* signature)
{
    ThrowManagedException(NewMissingMethodException(signature));
}

// Fills the struct with the message, the raw trace and the processed trace. False means there was
// no exception or the managed utility itself raised; the texts are then empty.
bool ExtractExceptionInformation(ScriptingExceptionPtr exception, ScriptingExceptionInformation& information)
{
    // Reset first, so a struct used for an earlier exception carries nothing over into a failed
    // extraction.
    information = ScriptingExceptionInformation{};
    if (exception == nullptr)
        return false;
    core::string stackTrace;
    if (ScriptingMethodPtr utility = CoreTableMethodIfBuilt(
            &CoreScriptingClasses::stackTraceUtility_ExtractStringFromExceptionInternal))
    {
        if (!ExtractThroughManagedUtility(utility, exception, information.message, stackTrace))
        {
            // The struct goes back to its reset state; the trace was collected in a local and has
            // not been copied in yet.
            information.message.assign("");
            return false;
        }
    }
    else
        ExtractFromFields(exception, information.message, stackTrace);
    // Unprocessed when the core module has no postprocessor (or it fails).
    information.processedStackTrace = stackTrace;
    // The input is the local copy, not the output string, so overwriting the output cannot disturb
    // the text being read.
    PostprocessStackTrace(stackTrace.c_str(), information.processedStackTrace);
    information.stackTrace = stackTrace;
    information.errorNumber = 0;
    // A managed exception has no native source position, so fixed file and line values fill these
    // fields.
    information.file.assign(kManagedExceptionFileText);
    information.line = kManagedExceptionLine;
    return true;
}

void LogManagedException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix,
                         bool sendToCallbacks)
{
    if (exception == nullptr)
        return;
    ScriptingExceptionInformation information;
    // The result is not tested: after a failed extraction the entry is still sent, with the
    // prefix, if there is one, and empty texts.
    ExtractExceptionInformation(exception, information);
    core::string message;
    if (prefix != nullptr)
        message.assign(prefix);
    message.append(information.message);
    LogEntry entry;
    // The entry holds bare pointers into message and information. Both must stay alive and
    // unchanged until the dispatch below has returned.
    entry.message = message.c_str();
    entry.strippedStackTrace = information.processedStackTrace.c_str();
    entry.stackTrace = information.stackTrace.c_str();
    entry.errorCode = information.errorNumber;
    entry.file = information.file.c_str();
    entry.line = information.line;
    entry.mode = kLogModeManagedException;
    entry.instanceId = contextInstanceID;
    entry.sendToCallbacks = sendToCallbacks;
    DispatchLogEntry(entry);
}

// True only when the constructor ran without raising. A null object gives false with no log.
bool RunManagedConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    const bool ran = scripting::ObjectRunConstructor(object, &exception);
    // An exception overrides whatever the call returned: it is logged without context object or
    // prefix, and the caller sees only false.
    if (exception != nullptr)
    {
        LogManagedException(exception, 0, nullptr, true);
        return false;
    }
    return ran;
}
