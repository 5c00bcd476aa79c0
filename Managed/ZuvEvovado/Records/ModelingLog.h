#pragma once
// ModelingLog: the modelling package's class-wide log. Messages carry a severity; the current
// level mask decides which are written, the output mask whether they go to the engine console,
// to a text file, or both. Levels can be pushed and popped around operations that silence or widen
// logging for a while.
//
// The file ("zuvevovado.log" in the working folder unless SetLogFile names another) is appended
// as UTF-8 lines; a file that does not exist yet is created, with its folder. A path without a
// folder part gets the console notice "ModelingLog: no folder for the log file " and the path. A
// file that cannot be written raises IOException after the console line has been written; popping
// an empty level stack raises InvalidOperationException and keeps the level.
//
// The state is created on first use and lives for the run. Main thread only (not synchronised).

#include <cstdint>
#include <string>

namespace scripting
{
struct Array;
struct String;
} // namespace scripting

namespace ZuvEvovado
{
enum class LogLevel : std::int32_t
{
    None = 0,
    Error = 1,
    Warning = 2,
    Info = 4,
    All = 255,
};

enum class LogOutput : std::int32_t
{
    None = 0,
    Console = 1,
    File = 2,
    Both = 3,
};

// The engine log types the console writes with.
enum class ModelingLogType : std::int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
};

inline constexpr const char* kDefaultLogFileName = "zuvevovado.log";
inline constexpr const char* kNoLogFolderNotice = "ModelingLog: no folder for the log file ";

struct ModelingLog
{
    static void PushLogLevel(LogLevel level);
    static LogLevel PopLogLevel();
    static void SetLogLevel(LogLevel level);
    static LogLevel GetLogLevel();
    static void SetOutput(LogOutput output);
    static LogOutput GetOutput();
    static void SetLogFile(const std::string& path);
    static const std::string& GetLogFile();
    static void ClearLogFile();

    // Written whatever the current level.
    static void Print(const std::string& message);
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    // Composite-formatted ("{0}") before the level is tested.
    static void Info(scripting::String* format, scripting::Array* arguments);
    static void Warning(scripting::String* format, scripting::Array* arguments);
    static void Error(scripting::String* format, scripting::Array* arguments);
    static void DebugTrace(const std::string& message);
};
} // namespace ZuvEvovado
