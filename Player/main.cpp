// The player executable for Linux hosts. For now it brings the engine's lowest layers up and down
// again in the order the engine uses: the memory manager's start-up set-up on the main thread, the
// command line and boot.config (from the data folder: "--data-dir", else Data/ beside the
// executable), the modules and runtime statics, the job system, then shutdown in reverse. It grows with every
// subsystem until the application layer takes over.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Temporary stack of the main thread.
constexpr size_t kMainThreadTempAllocatorSize = 0x100000;

bool StartEngineCore(int argc, const char* const* argv)
{
    MemoryManagerAttachThread(kMainThreadTempAllocatorSize);
    StoreCommandLine(argc, argv);
    char dataFolder[4096];
    if (GetPlayerDataFolder(argc, argv, nullptr, dataFolder, sizeof(dataFolder)))
        BootConfigInitForPlayer(argc, argv, dataFolder);
    else
        BootConfigInitFromArguments(argv + 1, argc - 1);
    ModuleCallbacks* modules = GetModuleCallbacks();
    if (modules == nullptr)
        return false;
    InitializeModules(modules);
    modules->startup.InvokeAll();
    // Workers read their idle option from boot.config, so the job system follows it.
    JobSystemCreate();
    return true;
}

void StopEngineCore()
{
    JobSystemStop();
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    JobSystemDestroy();
    if (ModuleCallbacks* modules = GetModuleCallbacks())
    {
        InitializeModules(modules);
        modules->shutdown.InvokeAll();
    }
    ReleaseRuntimeStatics();
    LogShutdown();
    MemoryManagerFrameMaintenance(true);
    MemoryManagerDetachThread();
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartEngineCore(argc, argv))
    {
        ErrorString("engine intialization failed");
        return 1;
    }
    LogString("vantorel: runtime foundation started (memory manager, log, runtime statics, job system)");
    StopEngineCore();
    PrintConsole("vantorel: shut down cleanly\n");
    return 0;
}
