#pragma once
// The entry points the application layer drives the engine through: the start-up in four steps
// (runtime, engine without graphics, graphics, first scene), the frame and the input pump, the
// low-memory notice and the shut-down. The pause and focus entry points (DurezPause,
// DurezAnnouncePause, DurezAnnounceResume, DurezQueryPaused, DurezSetFocus) are the player's
// (Runtime/Misc/Player.h); the display table's are in Displays/DisplayTable.h.
//
// Start-up, in this order: DurezMarkStartTime, DurezStartRuntime (boot configuration and command
// line, the runtime, the host), DurezStartEngineWithoutGraphics (the "res:" file system over the
// bundle's Assets folder, the engine's no-graphics phase), DurezStartGraphics (the graphics device
// and the engine's graphics phase, the input pump's start), the display list handed over, then
// DurezRequestFirstScene. Each step logs one line ("DurezStartRuntime: runtime started", ...). A
// step that fails is fatal: its text ("   engine intialization failed", "   gfx device intialization
// failed", "   gfx intialization failed") goes to the console, what was started is shut down
// cleanly, and the process ends with exit status 1 (through the fatal-exit hook, std::exit unless a
// host set another). Each frame: DurezProcessInput, then DurezRunFrame, unless paused.
// DurezShutdown undoes everything that was started; a second call finds nothing to do.
//
// On this host the steps run the player's start-up (Runtime/Misc/PlayerStartUp.h) in phases, with
// the options DurezSetStartOptions gave (the player executable's by default).
//
// Threads: main thread only.

#include <cstdarg>
#include <cstdint>

struct PlayerStartOptions;

// Fixes the time base of the engine clock (the first call of GetSecondsSinceFirstCall).
void DurezMarkStartTime();
// The seconds each frame advances the start options' virtual clock by (0, the default, leaves it).
void DurezSetFrameClockStep(double seconds);
// The player executable's options, the default ones: the command line kept, the host's stop and
// suspend signals, the first scene asynchronous, frames rendered unless in batch mode, touches
// driving the mouse.
PlayerStartOptions DurezDefaultStartOptions();
// The options of the start-up's phases (the data folder, the host, rendering ...); argc and argv are
// DurezStartRuntime's. Only before DurezStartRuntime; a copy is kept.
void DurezSetStartOptions(const PlayerStartOptions& options);
// The boot configuration (boot.config of the data folder with the arguments after the program
// name), the command line, the runtime and the host.
void DurezStartRuntime(int argc, const char* const* argv);
// Mounts "res:" over bundlePath's "Assets" folder (null or "": the bundle the start-up found, the
// folder that holds the data folder), then the engine without graphics, whose screen is made at the
// device profile's size (portrait).
void DurezStartEngineWithoutGraphics(const char* bundlePath);
// The graphics device and the engine's graphics phase; the touch pump starts with it, and the input
// system's backend when the player setting asks for it (NewInput/NewInputBackend.h).
void DurezStartGraphics();
// Publishes the display list to scripts and requests the first scene (asynchronously with
// activation allowed, or synchronously, as the options say); then the device's frame statistics
// begin.
void DurezRequestFirstScene();
// True while the first scene requested asynchronously is still loading. The entry points hold its
// operation and drop it in the first frame that finds it done (or at the shut-down).
bool DurezIsFirstSceneLoading();

// One frame of the player loop (rendering as the options say). When the game quit
// (Application.Quit) during it, DurezShutdown runs and then the quit handler.
void DurezRunFrame();
// Every repaint, before the frame body: when the engine asked for the on-screen keyboard since the
// last call, `showKeyboard` (the application layer's) runs once and the request is taken. False
// when nothing was asked for.
bool DurezDeliverKeyboardEvents(void (*showKeyboard)());

// The player settings the application layer reads (their defaults while no settings exist): the
// accelerometer frequency in Hz (0 without settings: no accelerometer), the background behaviour,
// whether the system animates rotations, whether the home indicator hides, and the four screen
// edges whose system gestures are deferred (bits 1, 2, 4 and 8 of deferSystemGesturesMode).
// The application layer's controller reporting: axis `axis` of joystick `joystick` takes `value`;
// key `code` goes down or up (with its pressed- and released-this-frame bits). Nothing without an
// input manager; indexes outside its joystick table or axis list are ignored there.
void InputSetJoystickAxis(int32_t joystick, int32_t axis, float value);
void InputSetKeyState(int32_t code, bool pressed);

int32_t DurezGetAccelerometerFrequency();
int32_t DurezGetBackgroundBehavior();
bool DurezGetUseOSAutorotation();
bool DurezHideHomeIndicator();
bool DurezDeferSystemGesturesTop();
bool DurezDeferSystemGesturesLeft();
bool DurezDeferSystemGesturesBottom();
bool DurezDeferSystemGesturesRight();
// Nothing while paused: the touches then stay as they are. The first frame that passes resets the
// touch table; every frame then advances the touch phases (UpdateTouchPhases) and gives the input
// system's devices their turn.
void DurezProcessInput();
void DurezHandleLowMemory();
// Undoes what the start-up did, in reverse; nothing when nothing is started.
void DurezShutdown();

// The application layer's console: every console line is handed to the handler first (the line's
// severity as the console printer classes it, the format and its arguments); when it answers 0
// nothing more is written, otherwise the text also goes to standard output. Null takes the handler
// away. Set before the start-up.
using DurezConsoleLogHandler = int (*)(int severity, const char* format, va_list args);
void DurezSetConsoleLogHandler(DurezConsoleLogHandler handler);

// What happens after DurezShutdown when the game quit: by default std::exit(0).
using DurezQuitHandler = void (*)();
void DurezSetQuitHandler(DurezQuitHandler handler);
// How a fatal start-up failure ends the process: by default std::exit(status).
using DurezFatalExit = void (*)(int status);
void DurezSetFatalExit(DurezFatalExit fatalExit);

// The application layer's device input (motion sensors, game controllers): `start` runs when
// graphics start, `poll` at the end of every DurezProcessInput that ran, `stop` at DurezShutdown.
// Null members do nothing; null takes every hook away. Set before the start-up.
struct DurezDeviceInputHooks
{
    void (*start)() = nullptr;
    void (*poll)() = nullptr;
    void (*stop)() = nullptr;
};
void DurezSetDeviceInputHooks(const DurezDeviceInputHooks* hooks);
// What the application layer gives back while the engine's graphics still run: called at the start
// of DurezShutdown, on every path that shuts the engine down (null: nothing).
void DurezSetBeforeShutdownHook(void (*hook)());

// The state of the entry points, for hosts and tests.
bool DurezIsStarted();
bool DurezIsInputStarted();
uint64_t DurezFramesRun();
