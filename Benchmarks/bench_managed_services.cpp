// The managed services against the native paths they wrap, in one run:
//   BM_DebugLog: Debug.Log of a 32-unit text through the default logger, its handler and the
//     binding's conversion into the log dispatcher (/Managed), against the same UTF-8 text handed to
//     the dispatcher in the entry the binding builds (/Native). Console output is hooked off, so both
//     measure the dispatch, not the terminal.
//   BM_TimeDeltaTime: the managed Time.deltaTime through its internal-call slot (/Managed), against
//     the time manager read from C++ as the binding reads it (/Native).
// main starts the runtime on the main thread, which runs every benchmark. Further cases (another
// file of this program) add their own sections.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/ApplicationIcalls.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace servicesbench
{
constexpr const char* kText = "Board: 3 tiles matched at (4, 7)"; // 32 units
// The position the binding gives every script log entry.
constexpr const char* kScriptLogFile = "Runtime/Export/Debug.bindings";
constexpr int32_t kScriptLogLine = 43;

int SilentConsole(int, const char*, va_list)
{
    return 0;
}

TimeManager* g_Time = nullptr;

bool Register()
{
    RegisterAllExportIcalls();
    if (!CreateObjectTablesAndTypeRegistry() || !RegisterGameManagerClasses() ||
        !TimeManager::RegisterTimeManagerClass())
        return false;
    InitializeAllRuntimeTypes();
    g_Time = static_cast<TimeManager*>(ProduceObjectFromType(nullptr, TimeManager::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
    if (g_Time == nullptr)
        return false;
    SetManagerInContext(kManagerTimeManager, g_Time);
    g_Time->ResetTime(true);
    SetConsoleHook(&SilentConsole);
    return true;
}

void BM_DebugLog_Managed(benchmark::State& state)
{
    scripting::String* text = scripting::StringNew(kText);
    for (auto _ : state)
        RazezAraruz::Debug::Log(text);
    benchmark::DoNotOptimize(text);
}
BENCHMARK(BM_DebugLog_Managed)->Name("BM_DebugLog/Managed");

void BM_DebugLog_Native(benchmark::State& state)
{
    const std::string text(kText);
    for (auto _ : state)
    {
        LogEntry entry;
        entry.message = text.c_str();
        entry.file = kScriptLogFile;
        entry.line = kScriptLogLine;
        entry.mode = ScriptLogModeForType(3);
        DispatchLogEntry(entry);
    }
}
BENCHMARK(BM_DebugLog_Native)->Name("BM_DebugLog/Native");

void BM_TimeDeltaTime_Managed(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RazezAraruz::Time::get_deltaTime());
}
BENCHMARK(BM_TimeDeltaTime_Managed)->Name("BM_TimeDeltaTime/Managed");

void BM_TimeDeltaTime_Native(benchmark::State& state)
{
    for (auto _ : state)
    {
        const TimeManager* manager = GetTimeManagerPtr();
        benchmark::DoNotOptimize(manager != nullptr ? static_cast<float>(manager->GetDeltaTime()) : 0.0f);
    }
}
BENCHMARK(BM_TimeDeltaTime_Native)->Name("BM_TimeDeltaTime/Native");
} // namespace servicesbench

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    if (!servicesbench::Register())
        return 1;
    return RunSelectedBenchmarks(argc, argv);
}
