#pragma once
// PlayerStartUp: the player's start-up and shut-down as every host of this process runs them (the
// player executable, level-run, the in-process test player, the loading benchmark), one step after
// the other, and one frame of the player loop as those hosts run it. What differs between the hosts
// is in PlayerStartOptions: the data folder and the boot arguments, the host backend, an injected
// clock, a job system of its own, the first scene, and how frames render.
//
// Steps, in order (each optional step runs only when its option asks for it):
//   clock         installs the injected VirtualClock as the engine clock source
//   runtime       RuntimeInitialize
//   host          installs the named host backend (HostPlatform.h)
//   command line  StoreCommandLine (the player's run-mode flags, "-batchmode")
//   boot config   the data folder (given, or found as the player finds it: "--data-dir", else Data/
//                 beside the executable) and boot.config with the boot arguments
//   host signals  SIGINT and SIGTERM stop the host loop; SIGTSTP asks for a suspend
//   job system    a job system with the given number of workers, before the engine's start-up
//                 (which then keeps it)
//   engine        PlayerInitEngineNoGraphics
//   host graphics the host's graphics services (Runtime/Graphics/HostGraphics.h)
//   graphics      PlayerInitEngineGraphics
//   first scene   "level0" requested (asynchronously with activation allowed, or loaded
//                 synchronously)
// Start stops at the first step that fails: the failure is logged once with the step's name and
// Start answers that step. A host that starts in phases (the platform's four-step start-up) asks
// Start to stop after a step and runs the later ones with Continue. Stop undoes what was started, in reverse order, each step only when it
// was started: the engine's clean-up (PlayerCleanup) undoes both engine phases, also a phase that
// failed half-way, and runs before the host graphics are destroyed, since the engine's objects give
// their graphics resources back during it; the previous host is put back; RuntimeCleanup; the clock
// last.
//
// Threads: main thread only. One start-up per process at a time (the player is process-wide).

#include <cstddef>
#include <cstdint>

#include "PlatformDependent/Linux/HostPlatform.h"
#include "Runtime/Graphics/HostGraphics.h"

class LoadSceneOperation;
class VirtualClock;

enum class PlayerStartStep : uint8_t
{
    kClock,
    kRuntime,
    kHost,
    kCommandLine,
    kBootConfig,
    kHostSignals,
    kJobSystem,
    kEngine,
    kHostGraphics,
    kGraphics,
    kFirstScene,
    kStarted, // not a step: every step succeeded
};
inline constexpr size_t kPlayerStartStepCount = static_cast<size_t>(PlayerStartStep::kStarted);

// "clock", "runtime", "host" ... as the failure log names the step.
const char* PlayerStartStepName(PlayerStartStep step);

enum class PlayerFirstScene
{
    kNone,         // no first scene (the host loads what it needs itself)
    kAsynchronous, // requested asynchronously with activation allowed; TakeFirstScene hands it over
    kSynchronous,  // loaded completely before Start returns
};

enum class PlayerFrameRendering
{
    kUnlessBatchMode, // frames render unless "-batchmode" was given
    kOff,             // frames never render
};

struct PlayerStartOptions
{
    // The data folder; null: found from argv as the player finds it (the folder must then exist
    // when "--data-dir" names it).
    const char* dataFolder = nullptr;
    // The application folder the default resources are found in; null: the file system's.
    const char* applicationFolder = nullptr;
    // The boot arguments (argv[0] is the program); both null/0: none.
    int argc = 0;
    const char* const* argv = nullptr;
    bool storeCommandLine = false;
    bool installHostSignals = false;
    // The host backend to install (by its registered name).
    const char* hostBackend = kHeadlessHostBackend;
    // When set, installed first and uninstalled last; RunFrame advances it.
    VirtualClock* clock = nullptr;
    // Above 0: the job system is made here with that many workers.
    int jobWorkers = 0;
    PlayerFirstScene firstScene = PlayerFirstScene::kAsynchronous;
    // Logged once the steps before the engine are up (null: nothing).
    const char* foundationMessage = nullptr;
    PlayerFrameRendering rendering = PlayerFrameRendering::kOff;
    // Before each frame, the frame's touches drive the simulated mouse (UpdateMouseFromTouches).
    bool touchesDriveMouse = false;
};

// The options of a host that names its data folder (which is also the application folder) and
// passes only its program name as boot arguments; program must outlive the start-up.
PlayerStartOptions PlayerStartOptionsForFolder(const char* dataFolder, const char* const* program,
                                               VirtualClock* clock);
// A line for a start-up that stopped at the step, for hosts that report the step rather than the
// engine's own texts: "the no-graphics start-up failed", "the graphics start-up failed" ...
const char* PlayerStartFailureText(PlayerStartStep step);

class PlayerStartUp
{
public:
    PlayerStartUp() = default;
    ~PlayerStartUp();
    PlayerStartUp(const PlayerStartUp&) = delete;
    PlayerStartUp& operator=(const PlayerStartUp&) = delete;

    // Runs the steps up to and including `through` (kStarted: all of them). kStarted when every step
    // run succeeded, else the step that failed (logged); the steps started so far stay up until
    // Stop. A start-up that is running already is refused (logged, kRuntime).
    PlayerStartStep Start(const PlayerStartOptions& options, PlayerStartStep through = PlayerStartStep::kStarted);
    // Runs the steps after the last one run, up to and including `through`; answers as Start. After
    // a failed step nothing more runs: the failed step is answered again. Without a running start-up
    // the call is refused (logged, kRuntime).
    PlayerStartStep Continue(PlayerStartStep through = PlayerStartStep::kStarted);
    // The next step Continue would run (kStarted when none is left).
    PlayerStartStep NextStep() const { return m_NextStep; }
    // Undoes what Start started (nothing when nothing is up); also at destruction.
    void Stop();
    bool IsRunning() const { return m_Running; }

    // One frame: the clock advanced by clockStep seconds (when a clock was given), the touches'
    // mouse update (when asked for), rendering per the options, then PlayerLoop.
    void RunFrame(double clockStep);
    // One frame while the splash screen owns the frame: the clock advanced, then, when frames render,
    // one splash frame drawn and presented without the player loop (else only the splash's clock
    // advanced).
    void RunSplashFrame(double clockStep);
    uint64_t FramesRun() const { return m_Frames; }

    // The data folder the start-up used ("" before the boot-config step).
    const char* GetDataFolder() const { return m_DataFolder; }
    // The asynchronous first scene's operation, handed over with its reference (the caller
    // releases it); null when there is none or it was taken. Stop releases one not taken.
    LoadSceneOperation* TakeFirstScene();

private:
    PlayerStartStep RunSteps(PlayerStartStep through);
    bool RunStep(PlayerStartStep step);
    bool StartStep(PlayerStartStep step);
    bool Started(PlayerStartStep step) const { return m_Started[static_cast<size_t>(step)]; }
    bool FindDataFolder();
    bool StartJobSystem();
    bool StartFirstScene();
    void StopJobSystem();

    PlayerStartOptions m_Options;
    bool m_Started[kPlayerStartStepCount] = {};
    bool m_Running = false;
    PlayerStartStep m_NextStep = PlayerStartStep::kClock;
    // The step that failed; kStarted while none has.
    PlayerStartStep m_FailedStep = PlayerStartStep::kStarted;
    HostPlatform m_PreviousHost;
    HostGraphics m_Graphics;
    LoadSceneOperation* m_FirstScene = nullptr;
    // No label memory: a start-up may outlive a test's memory baseline.
    char m_DataFolder[4096] = {};
    uint64_t m_Frames = 0;
};
