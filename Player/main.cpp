// The player executable for Linux hosts. For now it brings the engine's lowest layers up and down
// again in the order the engine uses: the memory manager's start-up set-up on the main thread, the
// command line and boot.config (from the data folder: "--data-dir", else Data/ beside the
// executable), the modules and runtime statics, the job system, then shutdown in reverse. It grows
// with every subsystem until the application layer takes over.
//
// "--help" and "--version" are answered before anything starts. The log goes to standard output.
// Exit status: 0 started and shut down, 1 start-up failed (logged), 64 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#ifndef VANTOREL_BUILD_TYPE
#define VANTOREL_BUILD_TYPE ""
#endif
#ifndef VANTOREL_SANITIZERS
#define VANTOREL_SANITIZERS ""
#endif

namespace
{
constexpr int kExitOK = 0;
constexpr int kExitStartUpFailed = 1;
constexpr int kExitUsage = 64;

// Temporary stack of the main thread.
constexpr size_t kMainThreadTempAllocatorSize = 0x100000;
constexpr size_t kDataFolderCapacity = 4096;

const char kUsage[] = "usage: vantorel [--data-dir DIR | --data-dir=DIR] [-OPTION [VALUE]...]\n"
                      "       vantorel --help | --version\n";

const char kHelp[] =
    "Starts the engine's runtime foundation (memory manager, log, runtime statics, job system) and\n"
    "shuts it down again. Settings come from boot.config in the data folder and from the command\n"
    "line, which overrides it. The log goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR, --data-dir=DIR\n"
    "                     the data folder holding boot.config (default: Data/ beside the executable)\n"
    "  --help             print this text and exit\n"
    "  --version          print the engine version and build type and exit\n"
    "  -OPTION [VALUE]... an engine option, as a boot.config line OPTION=VALUE would set it\n"
    "                     (for example -max-num-loops-no-job-before-going-idle 20)\n"
    "\n"
    "Exit status:\n"
    "  0   started and shut down cleanly\n"
    "  1   start-up failed: a missing or unusable data folder, or the engine could not start\n"
    "  64  bad usage\n";

enum class PlayerRequest
{
    kRun,
    kHelp,
    kVersion,
    kBadUsage,
};

// The options the player answers itself; every argument also goes on to the command line and
// boot.config, where engine options are read.
PlayerRequest ReadPlayerRequest(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
            return PlayerRequest::kHelp;
        if (std::strcmp(argv[i], "--version") == 0)
            return PlayerRequest::kVersion;
    }
    const char* dataDir = PlayerDataFolderArgument(argc, argv);
    if (dataDir != nullptr && dataDir[0] == '\0')
    {
        std::fprintf(stderr, "vantorel: \"--data-dir\" needs a folder\n%s", kUsage);
        return PlayerRequest::kBadUsage;
    }
    return PlayerRequest::kRun;
}

void PrintVersion()
{
    const char* buildType = VANTOREL_BUILD_TYPE[0] != '\0' ? VANTOREL_BUILD_TYPE : "no build type";
    if (VANTOREL_SANITIZERS[0] != '\0')
        std::printf("vantorel %s (%s build, sanitizers %s)\n", kEngineVersionText, buildType,
                    VANTOREL_SANITIZERS);
    else
        std::printf("vantorel %s (%s build)\n", kEngineVersionText, buildType);
}

// A folder named with "--data-dir" has to be there; the default one may be missing (then there is
// simply no boot.config).
bool CheckDataFolder(const char* folder, PlayerDataFolderSource source)
{
    if (source != PlayerDataFolderSource::kOption)
        return true;
    struct stat info;
    if (stat(folder, &info) != 0)
    {
        ErrorStringMsg("the data folder '%s' cannot be used: %s", folder, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        ErrorStringMsg("the data folder '%s' is not a folder", folder);
        return false;
    }
    return true;
}

// Reads boot.config from the data folder; false when the folder cannot be had or is unusable.
bool ReadBootConfig(int argc, const char* const* argv)
{
    char dataFolder[kDataFolderCapacity];
    PlayerDataFolderSource source = PlayerDataFolderSource::kBesideExecutable;
    if (!GetPlayerDataFolder(argc, argv, nullptr, dataFolder, sizeof(dataFolder), &source) ||
        !CheckDataFolder(dataFolder, source))
        return false;
    BootConfigInitForPlayer(argc, argv, dataFolder);
    return true;
}

bool StartEngineCore(int argc, const char* const* argv)
{
    StoreCommandLine(argc, argv);
    if (!ReadBootConfig(argc, argv))
        return false;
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
}

// What the start-up set up before the job system, released in reverse; also after a failed start.
void StopFoundation()
{
    ReleaseRuntimeStatics();
    LogShutdown();
    MemoryManagerFrameMaintenance(true);
    MemoryManagerDetachThread();
}
} // namespace

int main(int argc, char** argv)
{
    switch (ReadPlayerRequest(argc, argv))
    {
        case PlayerRequest::kHelp:
            std::printf("%s\n%s", kUsage, kHelp);
            return kExitOK;
        case PlayerRequest::kVersion:
            PrintVersion();
            return kExitOK;
        case PlayerRequest::kBadUsage:
            return kExitUsage;
        case PlayerRequest::kRun:
            break;
    }
    MemoryManagerAttachThread(kMainThreadTempAllocatorSize);
    if (!StartEngineCore(argc, argv))
    {
        ErrorString("engine intialization failed");
        StopFoundation();
        return kExitStartUpFailed;
    }
    LogString("vantorel: runtime foundation started (memory manager, log, runtime statics, job system)");
    StopEngineCore();
    StopFoundation();
    PrintConsole("vantorel: shut down cleanly\n");
    return kExitOK;
}
