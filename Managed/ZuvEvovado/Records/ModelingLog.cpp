/*
 * Severity methods test the level mask and pass what survives to Write, which fans it out to the
 * console and the file by the output mask; Print goes straight to Write. The settings sit in one
 * function-local LogState, read afresh for each message, so a new level, output or path counts
 * from the next message on. The log file is opened and closed again for each line, and no stream
 * is held between calls.
 */
#include "Managed/ZuvEvovado/Records/ModelingLog.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/StringFormat.h"

namespace ZuvEvovado
{
namespace
{
// The level in force is kept outside the stack, which holds only the levels that pushes have
// saved.
struct LogState
{
    std::vector<LogLevel> stack;
    LogLevel level = LogLevel::All;
    LogOutput output = LogOutput::Console;
    std::string path = kDefaultLogFileName;
};

// A function-local static is built on the first call, so code running during static initialisation
// already finds the defaults in place.
LogState& State()
{
    static LogState state;
    return state;
}

// Levels are masks, not thresholds: with the level set to Warning (2), an error is dropped because
// 2 & 1 is 0, while All (255) lets 1, 2 and 4 through. None shares no bit with anything.
bool Has(std::int32_t mask, std::int32_t bit)
{
    return (mask & bit) != 0;
}

scripting::Object* Text(const std::string& message)
{
    return reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str()));
}

void WriteConsole(const std::string& message, ModelingLogType type)
{
    switch (type)
    {
        case ModelingLogType::Error:
            RazezAraruz::Debug::LogError(Text(message));
            break;
        // Asserts produce no console output; the methods here pass only Log, Warning and Error.
        case ModelingLogType::Assert:
            break;
        case ModelingLogType::Warning:
            RazezAraruz::Debug::LogWarning(Text(message));
            break;
        default:
            RazezAraruz::Debug::Log(Text(message));
            break;
    }
}

[[noreturn]] void RaiseIo(const std::string& full)
{
    const std::string message = "ModelingLog: cannot write the log file " + full;
    scripting::Raise(scripting::ExceptionNew(scripting::IOException::ManagedClass(), message.c_str()));
}

void AppendLine(const std::filesystem::path& full, const std::string& message, std::ios::openmode mode)
{
    // Binary mode keeps the line end a single '\n' byte on Windows too.
    std::ofstream out(full, mode | std::ios::binary);
    if (out)
        out << message << '\n';
    // A failed open leaves the stream in its fail state, so this one test covers that as well as a
    // failed insertion.
    if (!out)
        RaiseIo(full.string());
}

void WriteFile(const std::string& message, const std::string& path)
{
    if (path.empty())
        return;
    // The error_code overloads report file system failures here instead of throwing C++
    // exceptions.
    std::error_code error;
    // A bare name such as "zuvevovado.log" becomes a path under the working folder, so it has a
    // parent and can be created below.
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error && !full.empty() && std::filesystem::exists(full, error))
        return AppendLine(full, message, std::ios::app);
    if (!error && !full.empty() && full.has_parent_path() && !full.parent_path().empty())
    {
        // The return value is also false when the folder already exists, so only the error code
        // tells a failure.
        std::filesystem::create_directories(full.parent_path(), error);
        if (error)
            RaiseIo(full.string());
        return AppendLine(full, message, std::ios::trunc);
    }
    // Reached when the path could not be resolved or tested, or has no parent. The notice goes to
    // the console even when the output is File alone.
    WriteConsole(kNoLogFolderNotice + full.string(), ModelingLogType::Log);
}

void Write(const std::string& message, ModelingLogType type)
{
    const auto output = static_cast<std::int32_t>(State().output);
    if (Has(output, static_cast<std::int32_t>(LogOutput::Console)))
        WriteConsole(message, type);
    // The file comes last because WriteFile can raise, which would otherwise cost the console its
    // line. Both is 3, so 3 & 1 and 3 & 2 each hold.
    if (Has(output, static_cast<std::int32_t>(LogOutput::File)))
        WriteFile(message, State().path);
}

void WriteAt(LogLevel needed, const std::string& message, ModelingLogType type)
{
    if (Has(static_cast<std::int32_t>(State().level), static_cast<std::int32_t>(needed)))
        Write(message, type);
}

std::string Formatted(scripting::String* format, scripting::Array* arguments)
{
    std::string text;
    scripting::StringToUtf8(scripting::StringFormat(format, arguments), text);
    return text;
}
} // namespace

void ModelingLog::PushLogLevel(LogLevel level)
{
    // The old level must be saved before it is overwritten. From All, pushing None leaves 255 on
    // the stack and 0 in force; the matching pop brings 255 back.
    State().stack.push_back(State().level);
    State().level = level;
}

LogLevel ModelingLog::PopLogLevel()
{
    if (State().stack.empty())
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "Stack empty."));
    State().level = State().stack.back();
    State().stack.pop_back();
    // Back to the initial footprint once nothing is saved.
    if (State().stack.empty())
        std::vector<LogLevel>().swap(State().stack);
    // This is the level just restored, not the one that was in force before the call.
    return State().level;
}

// The stack is left alone, so a level set between a push and its pop is lost at the pop.
void ModelingLog::SetLogLevel(LogLevel level)
{
    State().level = level;
}

LogLevel ModelingLog::GetLogLevel()
{
    return State().level;
}

void ModelingLog::SetOutput(LogOutput output)
{
    State().output = output;
}

LogOutput ModelingLog::GetOutput()
{
    return State().output;
}

void ModelingLog::SetLogFile(const std::string& path)
{
    // A new string rather than an assignment, so a long path's storage goes with it.
    std::string(path).swap(State().path);
}

// The reference follows the live setting: a later SetLogFile changes what its holder sees, so copy
// the string to keep the old path.
const std::string& ModelingLog::GetLogFile()
{
    return State().path;
}

// Deletes the file rather than emptying it. A file that does not exist is no error, and a failure
// in either the test or the removal raises IOException.
void ModelingLog::ClearLogFile()
{
    std::error_code error;
    if (std::filesystem::exists(State().path, error))
        std::filesystem::remove(State().path, error);
    if (error)
        RaiseIo(State().path);
}

void ModelingLog::Print(const std::string& message)
{
    Write(message, ModelingLogType::Log);
}

void ModelingLog::Info(const std::string& message)
{
    WriteAt(LogLevel::Info, message, ModelingLogType::Log);
}

void ModelingLog::Warning(const std::string& message)
{
    WriteAt(LogLevel::Warning, message, ModelingLogType::Warning);
}

void ModelingLog::Error(const std::string& message)
{
    WriteAt(LogLevel::Error, message, ModelingLogType::Error);
}

// Formatted returns a std::string, which selects the plain overload, so the level test stays in
// one place.
void ModelingLog::Info(scripting::String* format, scripting::Array* arguments)
{
    Info(Formatted(format, arguments));
}

void ModelingLog::Warning(scripting::String* format, scripting::Array* arguments)
{
    Warning(Formatted(format, arguments));
}

void ModelingLog::Error(scripting::String* format, scripting::Array* arguments)
{
    Error(Formatted(format, arguments));
}

void ModelingLog::DebugTrace(const std::string&) {}
} // namespace ZuvEvovado
