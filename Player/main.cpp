// The player executable for Linux hosts. It brings the engine up in the order the engine uses: the
// memory manager's start-up set-up on the main thread, the command line and boot.config (from the
// data folder: "--data-dir", else Data/ beside the executable), the modules and runtime statics, the
// job system, the engine class list, the graphics services (null device, virtual screen, render
// buffers), the player loop's callbacks and, until the data folder's managers are loaded, a time
// manager and a delayed-call manager at their defaults; then it runs frames of the player loop
// through the host loop, reports the game time they advanced, and shuts down in reverse. It grows with every subsystem until the application layer
// takes over.
//
// "--frames N" runs N frames (0: until SIGINT or SIGTERM; the default is kDefaultFrameCount); either
// signal ends the run cleanly after the current frame. "--help" and "--version" are answered before
// anything starts. The log goes to standard output.
// Exit status: 0 ran and shut down, 1 start-up failed (logged), 64 bad usage.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"
#include "PlatformDependent/Linux/Backends/Headless/ScreenManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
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

// Frames run when "--frames" is not given: one second at the default 60 Hz.
constexpr uint64_t kDefaultFrameCount = 60;
// A progress line every this many frames.
constexpr uint64_t kFramesPerProgressLine = 60;

const char kUsage[] =
    "usage: vantorel [--data-dir DIR | --data-dir=DIR] [--frames N | --frames=N] [-OPTION [VALUE]...]\n"
    "       vantorel --help | --version\n";

const char kHelp[] =
    "Starts the engine (memory manager, log, runtime statics, job system, engine classes, graphics\n"
    "services and the player loop), runs frames of the player loop and shuts it down again. Settings\n"
    "come from boot.config in the data folder and from the command line, which overrides it. The log\n"
    "goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR, --data-dir=DIR\n"
    "                     the data folder holding boot.config (default: Data/ beside the executable)\n"
    "  --frames N, --frames=N\n"
    "                     run N frames of the player loop (default 60); 0 runs until SIGINT or\n"
    "                     SIGTERM, which also end a counted run early and cleanly\n"
    "  --help             print this text and exit\n"
    "  --version          print the engine version and build type and exit\n"
    "  -OPTION [VALUE]... an engine option, as a boot.config line OPTION=VALUE would set it\n"
    "                     (for example -max-num-loops-no-job-before-going-idle 20)\n"
    "\n"
    "Exit status:\n"
    "  0   ran and shut down cleanly (also when stopped by SIGINT or SIGTERM)\n"
    "  1   start-up failed: a missing or unusable data folder, or the engine could not start\n"
    "  64  bad usage\n";

enum class PlayerRequest
{
    kRun,
    kHelp,
    kVersion,
    kBadUsage,
};

const char kFramesOption[] = "--frames";

// The value of "--frames" ("--frames N" or "--frames=N"): null when the option is not given, "" when
// it has no value after it.
const char* FramesArgument(int argc, const char* const* argv)
{
    const size_t length = std::strlen(kFramesOption);
    const char* value = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], kFramesOption) == 0)
            value = i + 1 < argc ? argv[++i] : "";
        else if (std::strncmp(argv[i], kFramesOption, length) == 0 && argv[i][length] == '=')
            value = argv[i] + length + 1;
    }
    return value;
}

// A decimal count of frames without sign, blanks or overflow.
bool ParseFrameCount(const char* text, uint64_t& count)
{
    if (text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    count = value;
    return true;
}

// The options the player answers itself; every argument also goes on to the command line and
// boot.config, where engine options are read.
PlayerRequest ReadPlayerRequest(int argc, const char* const* argv, uint64_t& frameCount)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
            return PlayerRequest::kHelp;
        if (std::strcmp(argv[i], "--version") == 0)
            return PlayerRequest::kVersion;
    }
    frameCount = kDefaultFrameCount;
    if (const char* frames = FramesArgument(argc, argv))
    {
        if (!ParseFrameCount(frames, frameCount))
        {
            std::fprintf(stderr, "vantorel: \"--frames\" needs a number of frames (0 or more), not '%s'\n%s",
                         frames, kUsage);
            return PlayerRequest::kBadUsage;
        }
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

// Until the player loads its data folder's managers, the loop runs with the time manager and the
// delayed-call manager at their defaults, made here, so frames advance game time.
TimeManager* g_TimeManager = nullptr;
DelayedCallManager* g_DelayedCalls = nullptr;

bool CreateFrameManagers()
{
    g_TimeManager = static_cast<TimeManager*>(ProduceObjectFromType(
        nullptr, TimeManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    g_DelayedCalls = static_cast<DelayedCallManager*>(ProduceObjectFromType(
        nullptr, DelayedCallManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (g_TimeManager == nullptr || g_DelayedCalls == nullptr)
    {
        ErrorString("vantorel: the time and delayed-call managers could not be made");
        return false;
    }
    SetManagerInContext(kManagerTimeManager, g_TimeManager);
    SetManagerInContext(kManagerDelayedCallManager, g_DelayedCalls);
    g_TimeManager->ResetTime(true);
    return true;
}

void DestroyFrameManagers()
{
    ClearManagerContext();
    if (g_DelayedCalls != nullptr)
        DeleteObjectInternal(g_DelayedCalls);
    if (g_TimeManager != nullptr)
        DeleteObjectInternal(g_TimeManager);
    g_DelayedCalls = nullptr;
    g_TimeManager = nullptr;
}

// What the frames did, for the console.
void ReportFrames()
{
    const TimeManager* time = GetTimeManagerPtr();
    const GfxDeviceNull* device = dynamic_cast<const GfxDeviceNull*>(GetGfxDevicePtr());
    if (time != nullptr && device != nullptr)
        PrintConsole("vantorel: game time %.3f s after %d frames; the null device presented %" PRIu64 " frames\n",
                     time->GetCurTime(), time->GetFrameCount(), device->GetCounters().presents);
}

// The engine above the foundation: its classes, the graphics services of this host and the player
// loop's callbacks. False (logged) when a part of it could not start; what did start is stopped by
// StopEngine.
bool StartEngine()
{
    if (!InitializeEngineClassList())
    {
        ErrorString("vantorel: the engine classes could not be registered");
        return false;
    }
    if (!InitializeGfxDevice() || !CreateScreenManager() || !InitRenderBufferManager())
    {
        ErrorString(
            "vantorel: the graphics services (null device, virtual screen, render buffers) could not start");
        return false;
    }
    RegisterPlayerLoopCallbacks();
    return CreateFrameManagers();
}

void StopEngine()
{
    DestroyFrameManagers();
    FreePlayerLoopTables();
    CleanupEndOfFrameCallbacks();
    CleanupRenderBufferManager();
    DestroyScreenManager();
    DestroyGfxDevice();
    CleanupEngineClassList();
}

struct FrameState
{
    uint64_t frames = 0;
};

// One host frame: the touch update (the touches of this frame drive the simulated mouse before the
// loop processes input), rendering on (this host never skips it), then one iteration of the loop.
void RunFrame(void* userData)
{
    FrameState& state = *static_cast<FrameState*>(userData);
    UpdateMouseFromTouches(0);
    SetFrameRenderingEnabled(true);
    PlayerLoop();
    if (++state.frames % kFramesPerProgressLine == 0)
        PrintConsole("vantorel: frame %" PRIu64 "\n", state.frames);
}

// Runs the frames; false (logged) when the host loop refused to run.
bool RunFrames(uint64_t frameCount)
{
    if (!InstallHostLoopStopSignals())
        return false;
    if (frameCount == 0)
        PrintConsole("vantorel: running frames until SIGINT or SIGTERM\n");
    else
        PrintConsole("vantorel: running %" PRIu64 " frames\n", frameCount);
    FrameState state;
    HostLoopOptions options;
    options.frame = &RunFrame;
    options.userData = &state;
    options.frameCount = frameCount == 0 ? kHostLoopUntilStopped : frameCount;
    const HostLoopResult result = RunHostLoop(options);
    switch (result.end)
    {
        case HostLoopEnd::FramesDone:
            PrintConsole("vantorel: ran %" PRIu64 " frames\n", result.framesRun);
            ReportFrames();
            return true;
        case HostLoopEnd::StopRequested:
            PrintConsole("vantorel: stopped by SIGINT or SIGTERM after %" PRIu64 " frames\n",
                         result.framesRun);
            ReportFrames();
            return true;
        case HostLoopEnd::Refused:
            break;
    }
    ErrorString("vantorel: the host loop refused to run the frames");
    return false;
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
    uint64_t frameCount = 0;
    switch (ReadPlayerRequest(argc, argv, frameCount))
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
    const bool ran = StartEngine() && RunFrames(frameCount);
    StopEngine();
    StopEngineCore();
    StopFoundation();
    if (!ran)
        return kExitStartUpFailed;
    PrintConsole("vantorel: shut down cleanly\n");
    return kExitOK;
}
