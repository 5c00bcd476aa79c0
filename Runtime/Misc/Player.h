#pragma once
// The player's life cycle as the host drives it: the runtime initialisation, the engine's start-up
// in two phases (without graphics, then with graphics), the request of the first scene, pause and
// focus changes, the low-memory notice, the quit request and the clean-up at termination. It also
// owns the debugger-wait boot options, the cached data folder, the target frame rate and the
// player-level callback arrays. There is one player per process; the entry points are plain
// functions on global state.
//
// Start-up: RuntimeInitialize -> PlayerInitEngineNoGraphics -> (the host creates the graphics
// device) -> PlayerInitEngineGraphics -> PlayerLoadFirstScene -> frames. Termination:
// PlayerCleanup -> RuntimeCleanup. A phase that fails prints its text to the console and returns
// false; PlayerCleanup and RuntimeCleanup then still bring the process back to a clean state (each
// step undone only when it was done), so a failed start-up shuts down as quietly as a full run.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

class LoadSceneOperation;

// The files of the data folder the start-up reads; globals so that a build may retarget them.
extern const char* g_PlayerDataArchiveName;        // "data.durez3d"
extern const char* g_GlobalGameManagersName;       // "globalgamemanagers"
extern const char* g_GlobalGameManagersAssetsName; // "globalgamemanagers.assets"
inline constexpr char kFirstSceneAssetPath[] = "level0";
inline constexpr char kFirstSceneSharedAssetsPath[] = "sharedassets0.assets";

// Texts of the host when a phase fails ("   %s\n").
inline constexpr char kEngineInitializationFailed[] = "engine intialization failed";
inline constexpr char kGfxInitializationFailed[] = "gfx intialization failed";

// Boot options and the environment variable that make the player wait for a debugger.
inline constexpr char kWaitForNativeDebuggerOption[] = "wait-for-native-debugger";
inline constexpr char kWaitForManagedDebuggerOption[] = "wait-for-managed-debugger";
inline constexpr char kAttachDebuggerEnvironmentVariable[] = "DUREZ_GIVE_CHANCE_TO_ATTACH_DEBUGGER";

enum class FirstSceneLoadMode
{
    kSynchronous = 0,
    kAsynchronous = 1,
};

// Whether a quit may be cancelled by the game.
enum class PlayerQuitMode
{
    kAskFirst = 0,
    kForce = 1,
};

// Skipped when the runtime is initialised already: records the main thread, sets the memory
// manager's main-thread state up when it is not yet, creates the file system and runs the
// registered runtime-static initialisers.
void RuntimeInitialize();
bool IsRuntimeInitialized();

// The no-graphics phase: data folder, persistent manager, default-resource remaps, the scene
// manager, InitializeEngine, the player data archive and the first global managers. False (the
// failure printed) when a step fails.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder);
// The graphics phase: InitializeEngineGraphics, the GPU check, the remaining global managers with
// the preload data, the shader time values and the colour space. False (printed) on failure.
bool PlayerInitEngineGraphics();

// Makes an empty scene active and loads "level0" with "sharedassets0.assets" as the first scene.
// Asynchronous: returns the operation, of which the caller owns one reference (Release it). Also
// null (with an error logged) when the build settings list no scene or the scene's file is missing,
// and null when an XR device took the first scene over. Synchronous: the load is complete on
// return and the result is null. `failed` (optional) tells a refused request from a take-over.
LoadSceneOperation* PlayerLoadFirstScene(FirstSceneLoadMode mode, bool* failed = nullptr);

// Pause: the state moves between running, paused and paused in the background. Returns true when
// the state changed. Notify: the pause-change callback array hears it.
bool SetPlayerPause(PlayerPauseState state, bool notify);
PlayerPauseState GetPlayerPause();

// Focus loss also drops the platform's touches (ResetTouchInput). Both send "OnApplicationFocus"
// to the scripts of active game objects when the focus changes.
void SetPlayerFocus(bool focused);
bool GetPlayerFocus();

// ---- The host's pause protocol ----
// The host (the Linux player's stop and continue signals, a test) pauses and resumes the player
// through these, and the scripts of active game objects hear "OnApplicationPause". Either at once,
// from DurezPause, or, when the host announced the change first, from the next frame's
// "EarlyUpdate/DeliverIosPlatformEvents" (DeliverPlatformEvents), so a game sees the message inside
// a frame it still runs. The host's resignation: DurezSetFocus(false), DurezAnnouncePause, one more
// frame, DurezPause(true). Its return: DurezAnnounceResume, DurezPause(false), the next frame
// delivers the message, DurezSetFocus(true).
//
// Threads: main thread. A call from another thread prints the warning below and is queued: the
// main thread applies the queued calls, in call order, at the start of its next
// "EarlyUpdate/DeliverIosPlatformEvents", so the flags stay the main thread's and scripts hear
// "OnApplicationPause" on it (at most 64 wait; a call past them is dropped with an error).
inline constexpr char kPauseOffMainThreadWarning[] =
    "Warning: Calling DurezPause functions should be done on the main thread!";

// pause: 1 pauses, 0 resumes; any other value pauses too. Sends "OnApplicationPause"(pause == 1)
// unless a change was announced (its message is queued), moves the player to paused in the
// background or running (SetPlayerPause, notifying), then writes the preferences to their file.
void DurezPause(int32_t pause);
// Queue "OnApplicationPause"(true) for the next frame, unless the player is paused already or a
// resume is still queued.
void DurezAnnouncePause();
// Queue "OnApplicationPause"(false) for the next frame, when paused and no pause is still queued.
void DurezAnnounceResume();
// True exactly while paused in the background.
bool DurezQueryPaused();
void DurezSetFocus(bool focused);
// The player-loop system "EarlyUpdate/DeliverIosPlatformEvents": a changed display list published
// (through the publisher below), then the queued pause message, then the queued resume message (each
// flag cleared as its action is done).
void DeliverPlatformEvents();
// The display list changed: the next DeliverPlatformEvents runs the publisher, which rebuilds the
// managed display list and tells the scripts. The platform runtime, which owns the display table,
// installs it (null: the flag is only cleared).
using DisplayListPublisher = void (*)();
void SetDisplayListPublisher(DisplayListPublisher publisher);
void QueueDisplayListChanged();

// The low-memory callbacks, then (when scripts can run) the managed Application.CallLowMemory.
void PlayerLowMemory();

// True when the quit goes ahead; false when the game cancelled a quit that may be cancelled.
bool PlayerTryQuit(PlayerQuitMode mode);
// True when cleaned up; false when the quit was cancelled (the player keeps running, unpaused).
bool PlayerCleanup(PlayerQuitMode mode);
// Only when the runtime is initialised: the runtime statics in reverse, the file system, the
// player-loop tables and the allocators' final maintenance.
void RuntimeCleanup();

// The data folder: on first use the application contents folder joined with "Data"; a copy of the
// cached text afterwards. PlayerInitEngineNoGraphics sets it to the folder it was given; the
// cached text is freed by PlayerCleanup and RuntimeCleanup.
core::string GetDataFolder();

void SetTargetFrameRate(int rate);
int GetTargetFrameRate();

// The debugger prompts, each shown at most once per process when its trigger holds.
void WaitForNativeDebugger();
void WaitForManagedDebugger();

// The player settings' run-in-background flag; false without player settings.
bool PlayerSettingsGetRunInBackground();

// Writes the active scene as text: a header line, then every root and its children depth first,
// one line each (indented two blanks per level) with the game object's name and its components'
// class names. False (nothing written) when there is no active scene.
bool DumpActiveScene(core::string& out);
