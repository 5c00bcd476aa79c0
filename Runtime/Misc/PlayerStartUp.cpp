/*
 * Brings the player up as a fixed sequence of steps, runs its frames and takes it down again.
 * Start and Continue both go through RunSteps, which advances m_NextStep up to a requested step,
 * so a caller can pause between steps and do its own work. RunStep decides whether the options
 * want a step and marks it in m_Started, and StartStep does the work. Stop reads those marks and
 * undoes the steps, roughly last to first. A failure is remembered, and only Stop clears it for a
 * new Start.
 */
#include "Runtime/Misc/PlayerStartUp.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// A folder named with "--data-dir" has to be there; the default one may be missing (then there is
// simply no boot.config).
bool CheckDataFolder(const char* folder, PlayerDataFolderSource source)
{
    if (source != PlayerDataFolderSource::kOption)
        return true;
    struct stat info;
    // stat follows symbolic links, so a link that leads to a folder is accepted.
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
} // namespace

// There is no default case, so a compiler can warn when a new step has no name here.
const char* PlayerStartStepName(PlayerStartStep step)
{
    switch (step)
    {
        case PlayerStartStep::kClock:
            return "clock";
        case PlayerStartStep::kRuntime:
            return "runtime";
        case PlayerStartStep::kHost:
            return "host";
        case PlayerStartStep::kCommandLine:
            return "command line";
        case PlayerStartStep::kBootConfig:
            return "boot config";
        case PlayerStartStep::kHostSignals:
            return "host signals";
        case PlayerStartStep::kJobSystem:
            return "job system";
        case PlayerStartStep::kEngine:
            return "engine";
        case PlayerStartStep::kHostGraphics:
            return "host graphics";
        case PlayerStartStep::kGraphics:
            return "graphics";
        case PlayerStartStep::kFirstScene:
            return "first scene";
        case PlayerStartStep::kStarted:
            break;
    }
    return "unknown";
}

// The one folder serves as both data and application folder. With argc set to 1, program must
// point to at least one string, and the clock has to live until the player is stopped.
PlayerStartOptions PlayerStartOptionsForFolder(const char* dataFolder, const char* const* program,
                                               VirtualClock* clock)
{
    PlayerStartOptions options;
    options.dataFolder = dataFolder;
    options.applicationFolder = dataFolder;
    options.argc = 1;
    options.argv = program;
    options.clock = clock;
    return options;
}

// Both graphics steps share one text. Steps without a text of their own, such as the boot
// configuration, get the general one.
const char* PlayerStartFailureText(PlayerStartStep step)
{
    switch (step)
    {
        case PlayerStartStep::kHost:
            return "the host backend is not linked";
        case PlayerStartStep::kJobSystem:
            return "the job system did not start";
        case PlayerStartStep::kEngine:
            return "the no-graphics start-up failed";
        case PlayerStartStep::kHostGraphics:
        case PlayerStartStep::kGraphics:
            return "the graphics start-up failed";
        case PlayerStartStep::kFirstScene:
            return "the first scene could not be loaded";
        case PlayerStartStep::kStarted:
            return "";
        default:
            return "the start-up failed";
    }
}

PlayerStartUp::~PlayerStartUp()
{
    Stop();
}

// The answer kStarted means that no step up to `through` failed, not that the whole start-up is
// done: with `through` at kBootConfig, the later steps wait for Continue. A refused second call
// leaves the running player untouched.
PlayerStartStep PlayerStartUp::Start(const PlayerStartOptions& options, PlayerStartStep through)
{
    if (m_Running)
    {
        ErrorString("PlayerStartUp: the player is started already; the second start-up is refused");
        return PlayerStartStep::kRuntime;
    }
    m_Options = options;
    // Set before the first step, so that Stop also cleans up after a start-up that failed halfway.
    // Until Stop has run, a further Start is refused.
    m_Running = true;
    m_Frames = 0;
    m_NextStep = PlayerStartStep::kClock;
    m_FailedStep = PlayerStartStep::kStarted;
    return RunSteps(through);
}

PlayerStartStep PlayerStartUp::Continue(PlayerStartStep through)
{
    if (!m_Running)
    {
        ErrorString("PlayerStartUp: there is no start-up to continue");
        return PlayerStartStep::kRuntime;
    }
    return RunSteps(through);
}

PlayerStartStep PlayerStartUp::RunSteps(PlayerStartStep through)
{
    // A failed start-up stays failed: each later Continue gets the same step back and runs
    // nothing.
    if (m_FailedStep != PlayerStartStep::kStarted)
        return m_FailedStep;
    // The comparison relies on the enumerators being in start order with kStarted last. Steps
    // already done lie behind m_NextStep, so naming an earlier `through` runs nothing and still
    // answers kStarted.
    while (m_NextStep != PlayerStartStep::kStarted && m_NextStep <= through)
    {
        const PlayerStartStep step = m_NextStep;
        // Moved on before the step runs, so a step is attempted at most once per start-up.
        m_NextStep = static_cast<PlayerStartStep>(static_cast<size_t>(step) + 1);
        if (step == PlayerStartStep::kEngine && m_Options.foundationMessage != nullptr)
            LogString(m_Options.foundationMessage);
        if (!RunStep(step))
        {
            ErrorStringMsg("Player start-up failed at step '%s'", PlayerStartStepName(step));
            m_FailedStep = step;
            return step;
        }
    }
    return PlayerStartStep::kStarted;
}

// A step the options leave out counts as done without being started.
bool PlayerStartUp::RunStep(PlayerStartStep step)
{
    switch (step)
    {
        case PlayerStartStep::kClock:
            // Left unmarked in m_Started, so Stop does not call Uninstall through the null clock.
            if (m_Options.clock == nullptr)
                return true;
            break;
        case PlayerStartStep::kCommandLine:
            if (!m_Options.storeCommandLine)
                return true;
            break;
        case PlayerStartStep::kHostSignals:
            if (!m_Options.installHostSignals)
                return true;
            break;
        case PlayerStartStep::kJobSystem:
            if (m_Options.jobWorkers <= 0)
                return true;
            break;
        case PlayerStartStep::kFirstScene:
            if (m_Options.firstScene == PlayerFirstScene::kNone)
                return true;
            break;
        default:
            break;
    }
    // Started also when it fails: the undo of a half-done step undoes only what it did.
    m_Started[static_cast<size_t>(step)] = true;
    return StartStep(step);
}

bool PlayerStartUp::StartStep(PlayerStartStep step)
{
    switch (step)
    {
        case PlayerStartStep::kClock:
            m_Options.clock->Install();
            return true;
        case PlayerStartStep::kRuntime:
            RuntimeInitialize();
            return true;
        case PlayerStartStep::kHost:
            // Saved before the new backend goes in, because Stop puts this one back, even when the
            // installation fails.
            m_PreviousHost = GetHostPlatform();
            return InstallHostBackend(m_Options.hostBackend);
        case PlayerStartStep::kCommandLine:
            StoreCommandLine(m_Options.argc, m_Options.argv);
            return true;
        case PlayerStartStep::kBootConfig:
            // Comes first because the boot configuration, the bundle path and the later engine
            // step all use m_DataFolder.
            if (!FindDataFolder())
                return false;
            BootConfigInitForPlayer(m_Options.argc, m_Options.argv, m_DataFolder);
            // The bundle is the folder that holds the data folder; the device profile is the boot
            // configuration's.
            {
                // For example, the data folder "/opt/game/Data" gives the bundle "/opt/game".
                const core::string bundle = ParentPath(core::string(m_DataFolder));
                SetApplicationBundlePath(std::string(bundle.data(), bundle.size()));
            }
            ResetHostDeviceProfile();
            // Settled now, so a setting that names no profile is reported at start-up.
            GetHostDeviceProfile();
            return true;
        case PlayerStartStep::kHostSignals:
            // The suspend signal is installed only when the stop signals were; either failure
            // fails the step.
            return GetHostLoop().InstallStopSignals() && GetHostLoop().InstallSuspendSignal();
        case PlayerStartStep::kJobSystem:
            return StartJobSystem();
        case PlayerStartStep::kEngine:
        {
            const core::string folder(m_DataFolder);
            // Resource ranges named by the data (streamed texture pixels and the like) resolve inside it.
            SetStreamingDataFolder(m_DataFolder);
            const core::string application(m_Options.applicationFolder != nullptr
                                               ? core::string(m_Options.applicationFolder)
                                               : GetFileSystem().GetApplicationFolder());
            return PlayerInitEngineNoGraphics(folder, application);
        }
        case PlayerStartStep::kHostGraphics:
            return CreateHostGraphics(m_Graphics);
        case PlayerStartStep::kGraphics:
            return PlayerInitEngineGraphics();
        case PlayerStartStep::kFirstScene:
            return StartFirstScene();
        case PlayerStartStep::kStarted:
            break;
    }
    return false;
}

// Fills m_DataFolder. Without a folder in the options, the program arguments and the executable's
// place decide, and only a folder named by argument must exist. A folder given in the options is
// copied without looking at the disk.
bool PlayerStartUp::FindDataFolder()
{
    if (m_Options.dataFolder == nullptr)
    {
        PlayerDataFolderSource source = PlayerDataFolderSource::kBesideExecutable;
        return GetPlayerDataFolder(m_Options.argc, m_Options.argv, nullptr, m_DataFolder,
                                   sizeof(m_DataFolder), &source) &&
               CheckDataFolder(m_DataFolder, source);
    }
    const size_t length = std::strlen(m_Options.dataFolder);
    // The terminating zero needs a byte too: a 256-byte buffer would take a path of 255 bytes and
    // refuse one of 256. This bound is what lets the copy below take length + 1 bytes.
    if (length >= sizeof(m_DataFolder))
    {
        ErrorStringMsg("the data folder path is %zu bytes long, longer than the %zu a data folder may have",
                       length, sizeof(m_DataFolder) - 1);
        return false;
    }
    std::memcpy(m_DataFolder, m_Options.dataFolder, length + 1);
    return true;
}

bool PlayerStartUp::StartJobSystem()
{
    JobSystemCreateWithWorkers(m_Options.jobWorkers);
    // The creation call gives no result here, so the presence of a queue tells whether it worked.
    return GetJobQueue() != nullptr;
}

// Success is judged by the `failed` flag alone, so an asynchronous load that returns no operation
// without raising it still counts as started. The operation stays in m_FirstScene until
// TakeFirstScene hands it out or Stop releases it.
bool PlayerStartUp::StartFirstScene()
{
    bool failed = false;
    if (m_Options.firstScene == PlayerFirstScene::kSynchronous)
    {
        PlayerLoadFirstScene(FirstSceneLoadMode::kSynchronous, &failed);
        return !failed;
    }
    m_FirstScene = PlayerLoadFirstScene(FirstSceneLoadMode::kAsynchronous, &failed);
    // Lets the scene activate once it is loaded, with no further call from the owner of this
    // object.
    if (m_FirstScene != nullptr)
        m_FirstScene->SetAllowSceneActivation(true);
    return !failed;
}

// Passes the reference to the caller, who must then release it, since Stop no longer sees it. A
// second call returns null.
LoadSceneOperation* PlayerStartUp::TakeFirstScene()
{
    LoadSceneOperation* operation = m_FirstScene;
    m_FirstScene = nullptr;
    return operation;
}

// The clock and the mouse are brought up to date first, so that the player loop works with this
// frame's time and input. Without a clock of its own, clockStep has no effect.
void PlayerStartUp::RunFrame(double clockStep)
{
    if (m_Options.clock != nullptr)
        m_Options.clock->Advance(clockStep);
    if (m_Options.touchesDriveMouse)
        UpdateMouseFromTouches(0);
    // Worked out anew for each frame, as RunSplashFrame sets the same switch.
    SetFrameRenderingEnabled(m_Options.rendering == PlayerFrameRendering::kUnlessBatchMode && !IsBatchMode());
    SetPlayerLoopRendering(1);
    PlayerLoop();
    ++m_Frames;
}

// A frame without the player loop: the splash screen is drawn and presented, or merely updated
// when nothing is rendered. It counts in m_Frames like an ordinary frame.
void PlayerStartUp::RunSplashFrame(double clockStep)
{
    if (m_Options.clock != nullptr)
        m_Options.clock->Advance(clockStep);
    const bool render = m_Options.rendering == PlayerFrameRendering::kUnlessBatchMode && !IsBatchMode();
    SetFrameRenderingEnabled(render);
    if (render)
    {
        DrawSplashScreen(true);
        PlayerRenderFrame(true);
    }
    else
        UpdateSplashScreen();
    ++m_Frames;
}

void PlayerStartUp::StopJobSystem()
{
    // The step is marked as started even when no queue came up, so this case is reached after a
    // failed start.
    if (GetJobQueue() == nullptr)
        return;
    JobSystemStop();
    // Runs after the stop but before the destruction, because the callbacks waiting for the main
    // thread are taken from the background queue.
    RunMainThreadCallbacks(GetBackgroundJobQueue());
    JobSystemDestroy();
}

// Does nothing when the player is not running, so the destructor can follow an explicit Stop. Each
// part is undone only if its step was begun.
void PlayerStartUp::Stop()
{
    if (!m_Running)
        return;
    m_Running = false;
    // Only an operation nobody took is released here, ahead of the engine's clean-up.
    if (m_FirstScene != nullptr)
        m_FirstScene->Release();
    m_FirstScene = nullptr;
    // The engine's clean-up undoes both of its phases (and the first scene with the rest) while the
    // host graphics are still up.
    if (Started(PlayerStartStep::kEngine))
    {
        PlayerCleanup(PlayerQuitMode::kForce);
        SetStreamingDataFolder(nullptr);
    }
    if (Started(PlayerStartStep::kHostGraphics))
        DestroyHostGraphics(m_Graphics);
    // The job system started before the engine and the host graphics, so it goes after both.
    if (Started(PlayerStartStep::kJobSystem))
        StopJobSystem();
    if (Started(PlayerStartStep::kHost))
        InstallHostPlatform(m_PreviousHost);
    if (Started(PlayerStartStep::kRuntime))
        RuntimeCleanup();
    // The clock was the first step and goes last. It is reached through m_Options, so the caller's
    // clock must still exist now, also when Stop comes from the destructor.
    if (Started(PlayerStartStep::kClock))
        m_Options.clock->Uninstall();
    // Clears the marks so that a new Start begins afresh. m_Frames is kept, and the count can be
    // read until that Start sets it to zero.
    for (bool& started : m_Started)
        started = false;
    m_NextStep = PlayerStartStep::kClock;
    m_FailedStep = PlayerStartStep::kStarted;
    m_DataFolder[0] = '\0';
}
