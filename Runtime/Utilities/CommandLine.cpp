/*
 * Answers option queries by scanning the borrowed argument vector on each call, while the run-mode
 * flags are computed once in StoreCommandLine and then read from file-level state. FindOption
 * locates an option for the queries, and IsCommandLineValue decides where its values stop. Until
 * StoreCommandLine has run, no option is found and the run counts as interactive unless
 * SetBatchMode changes that.
 */
#include "Runtime/Utilities/CommandLine.h"

#include <cstring>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Set together with s_Argv: the count is above zero only when the vector is non-null, so the scans
// index it without a null check.
int s_Argc = 0;
const char* const* s_Argv = nullptr;
bool s_BatchMode = false;
bool s_RunningTests = false;
bool s_Automated = false;

// Log type names accepted by "forceFullStacktrace", indexed by LogType (the
// last is the plain console).
constexpr const char* kStackTraceLogTypeNames[kLogTypeTableSize] = {"Error", "Assert",    "Warning",
                                                                    "Log",   "Exception", "Debug"};

// argument == "-" + name, ASCII case-insensitively.
bool IsOption(const char* argument, const char* name)
{
    // Exactly one dash is skipped, so "--batchmode" does not match "batchmode".
    if (argument == nullptr || argument[0] != '-')
        return false;
    const char* a = argument + 1;
    for (; *a != '\0' && *name != '\0'; ++a, ++name)
    {
        if (ToLowerAscii(*a) != ToLowerAscii(*name))
            return false;
    }
    // Both strings must end together; otherwise "-batch" would match "batchmode".
    return *a == '\0' && *name == '\0';
}

int FindOption(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < s_Argc; ++i)
    {
        if (IsOption(s_Argv[i], name))
            return i;
    }
    return -1;
}

void ApplyStackTraceLogTypeOption()
{
    if (!HasCommandLineArgument("stackTraceLogType"))
        return;
    const core::string value = GetFirstCommandLineArgumentValue("stackTraceLogType");
    // An unrecognised or absent value matches no branch and leaves the defaults as they are.
    if (value == "None")
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogNone);
    else if (value == "ScriptOnly")
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    else if (value == "Full")
        SetDefaultStackTraceLogTypeForAll(kStackTraceLogFull);
}

void ApplyForceFullStacktrace()
{
    if (!HasCommandLineArgument("forceFullStacktrace"))
        return;
    const dynamic_array<core::string> values = GetCommandLineArgumentValues("forceFullStacktrace");
    for (const core::string& value : values)
    {
        for (int type = 0; type < kLogTypeTableSize; ++type)
        {
            // Several types can follow the option; a name that is not in the table is ignored.
            if (value == kStackTraceLogTypeNames[type])
                SetStackTraceLogTypeOverride(static_cast<LogType>(type), kStackTraceLogFull);
        }
    }
}
} // namespace

void ApplyCommandLineStackTraceLogType()
{
    ApplyStackTraceLogTypeOption();
}

bool IsCommandLineValue(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return false;
    if (argument[0] != '-')
        return true;
    return argument[1] == '\0' || (argument[1] >= '0' && argument[1] <= '9');
}

void StoreCommandLine(int argc, const char* const* argv)
{
    const bool valid = argc > 0 && argv != nullptr;
    // The arguments must be stored before the lines below, which search them through FindOption.
    s_Argc = valid ? argc : 0;
    s_Argv = valid ? argv : nullptr;
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_RunningTests = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    s_Automated = HasCommandLineArgument("automated");
    ApplyStackTraceLogTypeOption();
    ApplyForceFullStacktrace();
}

bool HasCommandLineArgument(const char* name)
{
    return FindOption(name) >= 0;
}

dynamic_array<core::string> GetCommandLineArgumentValues(const char* name)
{
    dynamic_array<core::string> values(kMemString);
    const int option = FindOption(name);
    if (option < 0)
        return values;
    // For "-forceFullStacktrace Error Warning -batchmode" this collects "Error" and "Warning" and
    // stops at "-batchmode".
    for (int i = option + 1; i < s_Argc && IsCommandLineValue(s_Argv[i]); ++i)
        values.emplace_back(s_Argv[i], kMemString);
    return values;
}

core::string GetFirstCommandLineArgumentValue(const char* name)
{
    const int option = FindOption(name);
    if (option >= 0 && option + 1 < s_Argc && IsCommandLineValue(s_Argv[option + 1]))
        return core::string(s_Argv[option + 1], kMemString);
    return core::string(kMemString);
}

bool IsBatchMode()
{
    return s_BatchMode;
}

void SetBatchMode(bool batchMode)
{
    // Changes only the flag: HasCommandLineArgument("batchmode") still reports the stored
    // arguments, and a later StoreCommandLine overwrites the flag.
    s_BatchMode = batchMode;
}

bool IsRunningTests()
{
    return s_RunningTests;
}

bool IsAutomated()
{
    return s_Automated;
}

bool IsInteractiveRun()
{
    return !s_BatchMode && !s_RunningTests && !s_Automated;
}
