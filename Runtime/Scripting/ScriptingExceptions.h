#pragma once
// Managed exceptions as native code creates, raises and logs them. Native code tells managed code
// about a failure by raising a managed exception, never by an error code across the boundary.
//
// Creation formats the message from a printf format into a stack buffer of
// kScriptingExceptionMessageBufferSize bytes (longer text is cut at the last whole UTF-8 sequence that
// fits) and asks the runtime for the exception; it never raises and never returns null (a class that
// cannot be found is logged and replaced by System.Exception with the same message).
//
// Raising hands the exception to the runtime, which throws its native carrier: every native frame
// between the raise and the managed caller unwinds normally (destructors run) and the managed caller
// receives the exception. Raise only from code the runtime called (an internal call or a managed
// method): elsewhere there is no managed caller to receive it.
//
// Logging extracts the exception's message and stack traces (through the core module's
// StackTraceUtility when its table holds the method, else from the exception's own fields) and logs
// one entry with mode kLogModeManagedException. An exception raised while extracting is logged once
// as an error and never extracted in turn.
//
// Any thread attached to the runtime; raising unwinds only the calling thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// Exception messages are formatted into this many bytes, the terminating NUL included.
inline constexpr size_t kScriptingExceptionMessageBufferSize = 5120;
// FormatCoreString formats into this many bytes, the terminating NUL included.
inline constexpr size_t kFormatCoreStringBufferSize = 10241;

// The class of the engine's own exception, in the core module (kCoreModuleAssembly).
inline constexpr const char* kDurezExceptionNamespace = "RazezAraruz";
inline constexpr const char* kDurezExceptionClassName = "DurezException";

// Mode of a logged managed exception: scripting error, exception, and the entry carries its own stack
// traces (the dispatcher does not ask its stack-trace provider).
inline constexpr uint32_t kLogModeManagedException = 0x420100;

// The file and line of a logged managed exception's entry.
inline constexpr const char* kManagedExceptionFileText = "currently not available on ra2diz";
inline constexpr int32_t kManagedExceptionLine = -1;

// What a logged exception shows.
struct ScriptingExceptionInformation
{
    core::string message;
    core::string processedStackTrace;
    core::string stackTrace;
    int32_t errorNumber = 0;
    core::string file;
    int32_t line = -1;
};

// Formats into a kFormatCoreStringBufferSize stack buffer; output longer than the buffer is cut at the
// last whole UTF-8 sequence that fits; an empty result or a formatting error gives "".
void FormatCoreString(core::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatCoreStringV(core::string& out, const char* format, va_list args);

// Creation; none raises.
// A class of the class library's core image.
ScriptingExceptionPtr NewExceptionByName(const char* nameSpace, const char* className, const char* format,
                                         va_list args);
ScriptingExceptionPtr NewArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr NewNullReferenceExceptionFormat(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr NewInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr NewIndexOutOfRangeException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// A NullReferenceException whose message is empty (not the class's default text).
ScriptingExceptionPtr NewNullReferenceException();
// The runtime's ArgumentNullException for the parameter, with its default message.
ScriptingExceptionPtr NewArgumentNullException(const char* parameterName);
// A System.MissingMethodException whose message is the signature text.
ScriptingExceptionPtr NewMissingMethodException(const char* signature);
// RazezAraruz.DurezException of the core module: the core class table's class when the table is
// built, else the class found in the core module's assembly; when neither is there, the failure is
// logged and the kit's System.Exception carries the message.
ScriptingExceptionPtr NewDurezExceptionV(const char* format, va_list args);
ScriptingExceptionPtr NewDurezException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Raising; none returns. A null exception raises a NullReferenceException.
[[noreturn]] void ThrowManagedException(ScriptingExceptionPtr exception);
[[noreturn]] void ThrowExceptionByName(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// ThrowExceptionByName with namespace "System".
[[noreturn]] void ThrowSystemExceptionByName(const char* className, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void ThrowArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowNullReferenceWithMessage(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowIndexOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowDurezExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowArgumentNullException(const char* parameterName);
[[noreturn]] void ThrowNullReferenceException();
// For a managed member whose internal call is not registered: the signature text is the message.
[[noreturn]] void ThrowMissingMethodException(const char* signature);

// Fills `information` for the exception. False (and the empty record, file included) for a null
// exception or when extraction itself raised; that second exception is logged once as an error
// ("Couldn't extract exception string from exception (another exception of class '...' was thrown
// while processing the stack trace)") and never extracted.
bool ExtractExceptionInformation(ScriptingExceptionPtr exception, ScriptingExceptionInformation& information);
// Logs the exception through the log dispatcher: message (after the prefix, when one is given),
// processed and raw stack traces, file kManagedExceptionFileText, line -1, mode
// kLogModeManagedException, the context instance ID, and whether log callbacks see it. Null is ignored.
void LogManagedException(ScriptingExceptionPtr exception, int32_t contextInstanceID,
                         const char* prefix = nullptr, bool sendToCallbacks = true);
// Runs the object's parameterless constructor; an exception from it is logged (context 0). A null
// object is ignored. False when the constructor raised or could not run.
bool RunManagedConstructorLogged(ScriptingObjectPtr object);
