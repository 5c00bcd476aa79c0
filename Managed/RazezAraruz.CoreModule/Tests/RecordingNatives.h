#pragma once
// Test support for the module's own tests (no engine behind the internal calls): natives that record
// what the managed members pass, registered under the members' signature texts, and the catching of
// the managed exceptions the members raise.
//
// A member's slot resolves once per process and keeps what it found, and the torture run takes every
// test of the program in one process. So each recording native is one function registered the same
// way by every test that needs it, and tests reset what it recorded, never the registration. The log
// handler's text is shared with other suites of this program: LogRecorder::Active() tells whether
// this program's slot reached the recorder (it does whenever this suite registered it first).
//
// Threads: the main thread.

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace recordingnatives
{
// Registers the function under the text; true when the text now resolves to it.
template <class F>
bool Register(const char* text, F* function)
{
    scripting::InternalCallRegisterFunction(text, function);
    return scripting::InternalCallLookup(text) == reinterpret_cast<scripting::InternalCallFunction>(function);
}

// The class name of the exception the body raised ("" when none), e.g. "NullReferenceException".
inline std::string RaisedClass(const std::function<void()>& body, std::string* message = nullptr)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        scripting::Exception* exception = carrier.Get();
        if (message != nullptr)
        {
            message->clear();
            if (scripting::String* text = scripting::ExceptionGetMessage(exception))
                scripting::StringToUtf8(text, *message);
        }
        return scripting::ClassGetName(scripting::ObjectGetClass(exception));
    }
    return "";
}

inline std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The log lines the managed Debug members hand to "RazezAraruz.DebugLogHandler::Internal_Log".
struct LogLine
{
    RazezAraruz::LogType type;
    std::string message;
    const void* context; // identity only
};

class LogRecorder
{
public:
    static constexpr const char* kText =
        "RazezAraruz.DebugLogHandler::Internal_Log(RazezAraruz.LogType,System.String,RazezAraruz.Object)";

    static void Install() { Register(kText, &Record); }
    static std::vector<LogLine>& Lines()
    {
        static std::vector<LogLine> lines;
        return lines;
    }
    // Drops the lines and their memory (tests leave no native memory behind).
    static void Release() { std::vector<LogLine>().swap(Lines()); }
    // Whether a log call reaches the recorder (drops the lines and their memory, so the probe leaves
    // no block behind for a later test to give back).
    static bool Active()
    {
        Lines().clear();
        RazezAraruz::Debug::Log(scripting::StringNew("probe"));
        const bool active = Lines().size() == 1 && Lines().front().message == "probe";
        Release();
        return active;
    }

private:
    static void Record(RazezAraruz::LogType type, scripting::String* message, RazezAraruz::Object* context)
    {
        Lines().push_back(LogLine{type, Utf8(message), context});
    }
};
} // namespace recordingnatives
