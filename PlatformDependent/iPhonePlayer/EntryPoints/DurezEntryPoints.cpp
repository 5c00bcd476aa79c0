/*
 * Runs the player for its host, from the start of the runtime to shut-down. The start-up calls go
 * DurezStartRuntime, DurezStartEngineWithoutGraphics, DurezStartGraphics, DurezRequestFirstScene;
 * they move one PlayerStartUp along its steps, and the last three refuse a call out of turn with
 * an error. A single EntryPointState, made on first use, carries that start-up, the asset catalog,
 * the first scene's operation and the exit handlers between the calls. Once all steps are done,
 * DurezProcessInput and DurezRunFrame do the work of a frame. A failed step and a quit seen at a
 * frame's end both go through DurezShutdown before their exit handler is called.
 */
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/MotionDeviceRoute.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/ScriptedTouchRoute.h"

#include <cstdlib>
#include <cstring>

#include "PlatformDependent/Linux/Backends/Headless/BackupExclusion.h"
#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "PlatformDependent/iPhonePlayer/FileSystems/AssetCatalogFileSystemHandler.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The texts of the fatal start-up failures, spelled as the platform always spelled them.
const char kGfxDeviceInitializationFailed[] = "gfx device intialization failed";
const char kAssetsFolderName[] = "Assets";

void ExitProcess(int status)
{
    std::exit(status);
}

void QuitProcess()
{
    std::exit(0);
}

// Lives as long as the process. DurezShutdown resets the parts tied to one run; the options, the
// handlers, the clock step and the frame count stay, and DurezStartRuntime clears the count.
struct EntryPointState
{
    PlayerStartUp startUp;
    PlayerStartOptions options;
    bool optionsGiven = false;
    bool inputStarted = false;
    AssetCatalogFileSystemHandler* assets = nullptr;
    // The first scene's operation until a frame finds it done (one reference).
    LoadSceneOperation* firstScene = nullptr;
    // The first scene loads behind the splash screen: frames draw the splash instead of running the
    // player loop until it has finished.
    bool firstSceneBehindSplash = false;
    // Neither handler is ever null, since the setters put the defaults back for a null argument;
    // callers therefore call them untested.
    DurezQuitHandler quit = &QuitProcess;
    DurezFatalExit fatalExit = &ExitProcess;
    uint64_t frames = 0;
    double frameClockStep = 0.0;
};

EntryPointState& State()
{
    static EntryPointState state;
    return state;
}

// A failed start-up step: its text on the console, a clean shut-down of what was started, the exit.
void FailStartUp(const char* text)
{
    // Null means that the caller has logged the failure itself, as DurezRequestFirstScene does.
    if (text != nullptr)
        PrintConsole("   %s\n", text);
    DurezShutdown();
    // A handler set by the host may return. Control then goes back through the failed start-up
    // call, which is why callers return straight after this.
    State().fatalExit(1);
}

// The player settings' orientation defaults on the screen state, which the managed Screen bindings
// answer from from now on.
void ApplyStartUpOrientation()
{
    InstallScreenManagerBindings();
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    GetScreenManagerIPhone().ApplyOrientationDefaults(
        settings->defaultScreenOrientation, settings->allowedAutorotateToPortrait,
        settings->allowedAutorotateToPortraitUpsideDown, settings->allowedAutorotateToLandscapeLeft,
        settings->allowedAutorotateToLandscapeRight);
}

void MountAssetCatalog(const char* bundlePath)
{
    EntryPointState& state = State();
    if (state.assets != nullptr)
        return;
    // An empty or null path means the folder above the data folder: with data in /app/Data the
    // catalog is looked for in /app/Assets.
    core::string bundle = bundlePath != nullptr && bundlePath[0] != '\0'
                              ? core::string(bundlePath)
                              : ParentPath(core::string(state.startUp.GetDataFolder()));
    state.assets = NEW_WITH_LABEL(AssetCatalogFileSystemHandler, kMemFile)(
        kAssetCatalogRoot, AppendPathName(bundle, core::string(kAssetsFolderName)));
    // A failed mount does not end the start-up. The handler is deleted and the pointer cleared, so
    // DurezShutdown will not unmount something that was never mounted.
    if (!GetFileSystem().MountHandler(state.assets))
    {
        ErrorString("DurezStartEngineWithoutGraphics: the \"res:\" file system could not be mounted");
        DeleteWithLabel(state.assets, kMemFile);
        state.assets = nullptr;
    }
}

// The screen the engine's start-up makes is the device's: the profile's size, portrait.
void UseProfileScreenSize()
{
    const DeviceProfile& profile = GetHostDeviceProfile();
    SetDefaultHostScreenSize(profile.screenWidth, profile.screenHeight);
}

void ReleaseFirstScene()
{
    EntryPointState& state = State();
    if (state.firstScene == nullptr)
        return;
    // Clearing the pointer with the release keeps the single reference from being given up twice:
    // a frame, the splash hand-over and shut-down can all come here.
    state.firstScene->Release();
    state.firstScene = nullptr;
}

void ReleaseFirstSceneWhenDone()
{
    // Behind the splash the hand-over gives the operation up once the logos are over.
    if (State().firstSceneBehindSplash)
        return;
    const LoadSceneOperation* operation = State().firstScene;
    if (operation != nullptr && operation->IsDone())
        ReleaseFirstScene();
}

// While the splash shows, the first scene may activate once the logos are over: its activation is
// allowed, the fade restarted and the splash's clock held until the load is done.
void HandOverFirstSceneBehindSplash()
{
    // Called at the start of each player frame, but acts only while the splash fades. If the load
    // is unfinished and still held back, it allows activation, starts the fade again and pauses
    // the splash. Later frames skip that because activation is already allowed, and the one that
    // finds the load done drops the operation and resumes the splash.
    EntryPointState& state = State();
    LoadSceneOperation* operation = state.firstScene;
    if (!state.firstSceneBehindSplash || operation == nullptr || !IsSplashScreenEnabled() ||
        !IsSplashScreenFading())
        return;
    if (operation->IsDone() || operation->GetAllowSceneActivation())
    {
        if (operation->IsDone())
        {
            ReleaseFirstScene();
            SetSplashScreenPaused(false);
        }
    }
    else
    {
        operation->SetAllowSceneActivation(true);
        BeginSplashScreenFade();
        SetSplashScreenPaused(true);
    }
    // Splash frames do not run the player loop, so loading is pushed on from here; without it the
    // paused splash could wait for a load that makes no progress.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
}

void UnmountAssetCatalog()
{
    EntryPointState& state = State();
    if (state.assets == nullptr)
        return;
    // The file system is asked to let go of the handler only while the runtime is up; the handler
    // is deleted either way, as it belongs to this code.
    if (IsRuntimeInitialized())
        GetFileSystem().UnmountHandler(state.assets);
    DeleteWithLabel(state.assets, kMemFile);
    state.assets = nullptr;
}
} // namespace

void DurezMarkStartTime()
{
    GetSecondsSinceFirstCall();
}

void DurezSetFrameClockStep(double seconds)
{
    // Zero, negative and NaN steps are all stored as 0, since none of them compares greater than
    // 0.
    State().frameClockStep = seconds > 0.0 ? seconds : 0.0;
}

PlayerStartOptions DurezDefaultStartOptions()
{
    PlayerStartOptions options;
    options.storeCommandLine = true;
    options.installHostSignals = true;
    options.firstScene = PlayerFirstScene::kAsynchronous;
    options.rendering = PlayerFrameRendering::kUnlessBatchMode;
    options.touchesDriveMouse = true;
    return options;
}

void DurezSetStartOptions(const PlayerStartOptions& options)
{
    EntryPointState& state = State();
    if (state.startUp.IsRunning())
    {
        ErrorString("DurezSetStartOptions: the start-up has begun; the options are kept as they were");
        return;
    }
    state.options = options;
    state.optionsGiven = true;
}

void DurezStartRuntime(int argc, const char* const* argv)
{
    // The build's identity goes to the system log, not the engine's: it is there before any log
    // handler exists and survives a start-up that fails.
    NSLog("Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'", kEngineBranchText,
          kEngineBuildVersionText, "Release", "ra2diz");
    EntryPointState& state = State();
    PlayerStartOptions options = state.optionsGiven ? state.options : DurezDefaultStartOptions();
    // The arguments of this call replace those in the stored options; the change is made on a
    // copy, so state.options stays as given.
    options.argc = argc;
    options.argv = argv;
    state.frames = 0;
    state.inputStarted = false;
    // The local file system's backup flags mark files as the device keeps them out of backups.
    SetBackupExclusionFunction(&SetExcludedFromBackup);
    if (state.startUp.Start(options, PlayerStartStep::kHostSignals) != PlayerStartStep::kStarted)
        return FailStartUp(kEngineInitializationFailed);
    LogString("DurezStartRuntime: runtime started");
}

void DurezStartEngineWithoutGraphics(const char* bundlePath)
{
    EntryPointState& state = State();
    if (state.startUp.NextStep() > PlayerStartStep::kEngine || !state.startUp.IsRunning())
    {
        ErrorString(
            "DurezStartEngineWithoutGraphics: the runtime is not started, or the engine is up already");
        return;
    }
    MountAssetCatalog(bundlePath);
    // The default screen size has to be set before the kEngine step, because that step makes the
    // screen.
    UseProfileScreenSize();
    // Before graphics start, so the crash report keeps the device's renderer and the build.
    InstallCrashReportCallbacks();
    if (state.startUp.Continue(PlayerStartStep::kEngine) != PlayerStartStep::kStarted)
        return FailStartUp(kEngineInitializationFailed);
    InstallDisplayListPublisher();
    ApplyStartUpOrientation();
    LogString("DurezStartEngineWithoutGraphics: engine started without graphics");
}

namespace
{
DurezDeviceInputHooks& DeviceInputHooks()
{
    static DurezDeviceInputHooks hooks;
    return hooks;
}

} // namespace

void DurezStartGraphics()
{
    EntryPointState& state = State();
    if (state.startUp.NextStep() != PlayerStartStep::kHostGraphics)
    {
        ErrorString(
            "DurezStartGraphics: the engine is not started without graphics, or graphics are up already");
        return;
    }
    // The two graphics steps are taken apart so that the blit texture is fetched between them,
    // after kHostGraphics has succeeded and before kGraphics begins.
    if (state.startUp.Continue(PlayerStartStep::kHostGraphics) != PlayerStartStep::kStarted)
        return FailStartUp(kGfxDeviceInitializationFailed);
    // The lower-resolution presentation path samples its surface through this texture.
    if (ScreenManager* screen = GetScreenManagerPtr())
        ScreenManagerGetLowerResBlitTexture(*screen);
    if (state.startUp.Continue(PlayerStartStep::kGraphics) != PlayerStartStep::kStarted)
        return FailStartUp(kGfxInitializationFailed);
    InstallScriptedTouchRoute();
    InstallMotionDeviceRoute();
    if (DeviceInputHooks().start != nullptr)
        DeviceInputHooks().start();
    InitNewInputSystem();
    if (IsSplashScreenEnabled())
        BeginSplashScreen();
    LogString("DurezStartGraphics: graphics started");
}

void DurezRequestFirstScene()
{
    EntryPointState& state = State();
    if (state.startUp.NextStep() != PlayerStartStep::kFirstScene)
    {
        ErrorString(
            "DurezRequestFirstScene: graphics are not started, or the first scene was requested already");
        return;
    }
    PublishDisplayList(false);
    if (state.startUp.Continue(PlayerStartStep::kFirstScene) != PlayerStartStep::kStarted)
    {
        ErrorString("DurezRequestFirstScene: the first scene could not be loaded");
        return FailStartUp(nullptr);
    }
    state.firstScene = state.startUp.TakeFirstScene();
    // A splash that shows holds the scene's activation back until its logos are over.
    state.firstSceneBehindSplash = false;
    // Holding back makes sense only if the splash will draw the coming frames: it must be enabled
    // and not yet finished, with no VR device present. Otherwise the operation keeps its
    // activation setting.
    if (state.firstScene != nullptr && IsSplashScreenEnabled() && !IsSplashScreenFinished() &&
        GetVRDevice() == nullptr)
    {
        state.firstSceneBehindSplash = true;
        state.firstScene->SetAllowSceneActivation(false);
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->BeginFrameStats();
    LogString("DurezRequestFirstScene: first scene requested");
}

bool DurezIsFirstSceneLoading()
{
    // Turns false when the operation is released rather than when loading ends, so behind a splash
    // it can stay true for some frames after the load is done.
    return State().firstScene != nullptr;
}

namespace
{
// One frame of the player: the first scene handed over behind the splash screen, then the player
// loop, or a splash frame while the first scene still loads behind it; the quit check last.
void PlayerFrameStep()
{
    EntryPointState& state = State();
    HandOverFirstSceneBehindSplash();
    // The flag drops in the frame that finds the splash over, so that same frame already runs the
    // player loop and no frame goes by without either.
    if (state.firstSceneBehindSplash && IsSplashScreenFinished())
        state.firstSceneBehindSplash = false;
    if (state.firstSceneBehindSplash)
        state.startUp.RunSplashFrame(state.frameClockStep);
    else
        state.startUp.RunFrame(state.frameClockStep);
    ++state.frames;
    ReleaseFirstSceneWhenDone();
    const InputManager* input = GetInputManagerPtr();
    if (input != nullptr && (input->IsQuitRequested() || input->IsQuitConfirmed()))
    {
        LogString("DurezRunFrame: the game quit; shutting down");
        // Shut-down comes first, as the default handler does not return. If a host's handler does,
        // later DurezRunFrame calls find nothing started and do nothing.
        DurezShutdown();
        state.quit();
    }
}
} // namespace

void DurezRunFrame()
{
    if (!DurezIsStarted())
        return;
    PlayerFrameStep();
}

void InputSetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

void InputSetKeyState(int32_t code, bool pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, pressed);
}

int32_t DurezGetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}

int32_t DurezGetBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

bool DurezGetUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings == nullptr || settings->useOSAutorotation;
}

bool DurezHideHomeIndicator()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->hideHomeButton;
}

namespace
{
// The mode is a bit mask, 1 top, 2 left, 4 bottom, 8 right: a mode of 5 defers gestures at the top
// and bottom and leaves left and right alone.
bool DeferSystemGesturesBit(int32_t bit)
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && (settings->deferSystemGesturesMode & bit) != 0;
}
} // namespace

bool DurezDeferSystemGesturesTop()
{
    return DeferSystemGesturesBit(1);
}

bool DurezDeferSystemGesturesLeft()
{
    return DeferSystemGesturesBit(2);
}

bool DurezDeferSystemGesturesBottom()
{
    return DeferSystemGesturesBit(4);
}

bool DurezDeferSystemGesturesRight()
{
    return DeferSystemGesturesBit(8);
}

bool DurezDeliverKeyboardEvents(void (*showKeyboard)())
{
    if (!TakeKeyboardShowQueued())
        return false;
    if (showKeyboard != nullptr)
        showKeyboard();
    return true;
}

void DurezSetDeviceInputHooks(const DurezDeviceInputHooks* hooks)
{
    // The struct is copied, so the caller's may go away; null empties the hooks. Set them before
    // DurezStartGraphics, the one place that calls start.
    DeviceInputHooks() = hooks != nullptr ? *hooks : DurezDeviceInputHooks{};
}

void DurezProcessInput()
{
    EntryPointState& state = State();
    if (!DurezIsStarted() || GetPlayerPause() != PlayerPauseState::kRunning || !IsSplashScreenFinished())
        return;
    TouchTable& touches = GetTouchTable();
    // The first call that gets past the checks discards the touches gathered during start-up and
    // the splash, so the game does not open with old presses.
    if (!state.inputStarted)
    {
        touches.ResetTouches();
        state.inputStarted = true;
    }
    touches.UpdateTouchPhases();
    if (DeviceInputHooks().poll != nullptr)
        DeviceInputHooks().poll();
    UpdateNewInputSystem();
}

void DurezHandleLowMemory()
{
    if (DurezIsStarted())
        PlayerLowMemory();
}

namespace
{
void (*g_BeforeShutdown)() = nullptr;
} // namespace

void DurezSetBeforeShutdownHook(void (*hook)())
{
    g_BeforeShutdown = hook;
}

void DurezShutdown()
{
    EntryPointState& state = State();
    // Called before anything is taken down, so the hook still finds whatever was started, and
    // skipped when nothing is running.
    if (g_BeforeShutdown != nullptr && state.startUp.IsRunning())
        g_BeforeShutdown();
    // These three run even when the start-up is not running, so a catalog mounted before a failed
    // engine step is still removed.
    UnmountAssetCatalog();
    UninstallScriptedTouchRoute();
    UninstallMotionDeviceRoute();
    if (!state.startUp.IsRunning())
        return;
    if (DeviceInputHooks().stop != nullptr)
        DeviceInputHooks().stop();
    SetDisplayListPublisher(nullptr);
    RemoveCrashReportCallbacks();
    UninstallScreenManagerBindings();
    // The operation and the input system are given up while the runtime is still up; Stop() comes
    // after them.
    ReleaseFirstScene();
    ShutdownInput();
    state.firstSceneBehindSplash = false;
    state.startUp.Stop();
    // From here on process-wide settings go back to their defaults, so a later DurezStartRuntime
    // does not inherit them.
    SetDefaultHostScreenSize(0, 0);
    SetBackupExclusionFunction(nullptr);
    ResetDisplayTable();
    GetTouchTable().ClearTouchTable();
    state.inputStarted = false;
    LogString("DurezShutdown: shut down");
}

void DurezSetConsoleLogHandler(DurezConsoleLogHandler handler)
{
    SetConsoleHook(handler);
}

void DurezSetQuitHandler(DurezQuitHandler handler)
{
    State().quit = handler != nullptr ? handler : &QuitProcess;
}

void DurezSetFatalExit(DurezFatalExit fatalExit)
{
    State().fatalExit = fatalExit != nullptr ? fatalExit : &ExitProcess;
}

bool DurezIsStarted()
{
    const PlayerStartUp& startUp = State().startUp;
    // Running alone is not enough: the start-up already runs between its steps, and kStarted as
    // the next step means that the first scene step is done too.
    return startUp.IsRunning() && startUp.NextStep() == PlayerStartStep::kStarted;
}

bool DurezIsInputStarted()
{
    return State().inputStarted;
}

uint64_t DurezFramesRun()
{
    // Splash frames count too. The number survives shut-down and goes back to 0 at the next
    // DurezStartRuntime.
    return State().frames;
}
