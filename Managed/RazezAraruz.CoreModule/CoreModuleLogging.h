#pragma once
// Managed logging (CoreModuleLogging.cpp): Debug hands every message to its default Logger, which
// filters by LogType and passes allowed messages to its ILogHandler; the default handler,
// DebugLogHandler, formats the text and sends it to the engine's log dispatcher through two internal
// calls. DurezLogWriter routes console text to the engine log; StackTraceUtility builds and cleans the
// stack-trace texts of managed log entries.
//
// Threads: Debug and Logger may be used from any thread. A thread the runtime does not know attaches
// itself before it logs. The logger's fields are read and written as relaxed atomics, so a filter
// change on one thread is seen by other threads' later messages without a lock; a message racing a
// change may still see the old value.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct Exception;
} // namespace scripting

namespace RazezAraruz
{
// The managed LogType values; smaller is more severe, Exception is filtered apart.
enum class LogType : std::int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// Texts of this layer.
inline constexpr const char* kLogSingleMessageFormat = "{0}";
inline constexpr const char* kLogTagMessageFormat = "{0}: {1}";
inline constexpr const char* kLogNullMessageText = "Null";

// Interfaces: ILogHandler (LogFormat, LogException) and ILogger, which extends it with the logging
// members of Logger. Implementations are reached through the runtime's virtual-method lookup.
struct ILogHandler : scripting::Object
{
    SCRIPTING_OBJECT(ILogHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogHandler.members.inc"
};
struct ILogger : scripting::Object
{
    SCRIPTING_OBJECT(ILogger, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogger.members.inc"
};

// The engine's handler: no fields.
struct DebugLogHandler : scripting::Object
{
    SCRIPTING_OBJECT(DebugLogHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebugLogHandler.members.inc"
};

struct Logger : scripting::Object
{
    SCRIPTING_OBJECT(Logger, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogger.members.inc"

    static Logger* New(ILogHandler* logHandler);

    // The text of a message: its ToString, or the null text.
    static scripting::String* GetString(scripting::Object* message);
};

struct Debug : scripting::Object
{
    SCRIPTING_OBJECT(Debug, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebug.members.inc"
};

// Console text into the engine log (UTF-8); null texts are ignored.
struct DurezLogWriter : scripting::Object
{
    SCRIPTING_OBJECT(DurezLogWriter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezLogWriter.members.inc"
};

struct ClassLibraryInitializer : scripting::Object
{
    SCRIPTING_OBJECT(ClassLibraryInitializer, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleClassLibraryInitializer.members.inc"
};

struct StackTraceUtility : scripting::Object
{
    SCRIPTING_OBJECT(StackTraceUtility, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleStackTraceUtility.members.inc"
    static scripting::String* GetProjectFolder();
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::LogType>
{
    static ::scripting::ClassRecord* Get();
};
