#pragma once
// The player's input script ("--input-script FILE"): one action a line, read and checked whole
// before the engine starts, then played frame by frame on the virtual clock (1/60 s a frame).
//
//   [@N] press ACTION              the action's button goes down for one frame (the kit's names)
//   [@N] axis ACTION VALUE         the axis holds VALUE (-1 to 1) until changed
//   [@N] controller TYPE           the last active controller becomes keyboard, mouse, gamepad or custom
//   [@N] swipe X0 Y0 X1 Y1 FRAMES  the pointer goes down at (X0, Y0), moves to (X1, Y1) over FRAMES
//                                  frames (1 or more) and is let go there
//   [@N] tap PATH                  finger 31 touches the centre of the scene object at PATH
//                                  ("Canvas/Menu/Play"; "Cards/Card(Clone)[1]" is the second child
//                                  of that name) and is lifted in the next frame; whatever the
//                                  event system's raycasters find there takes the touch
//   [@N] submit                    the event system's submit button (kSubmitAction) goes down for
//                                  one frame: the selected object is submitted
//   [@N] wait frames N [within L]  N frames pass
//   [@N] wait seconds S [within L] S seconds of the virtual clock pass
//   [@N] wait state MACHINE ID [within L]   the machine ("menu", "level" or "move") is in state ID
//   [@N] wait scene NAME [within L]         the active scene is NAME
//   [@N] locate PATH               prints where the centre of the scene object at PATH lies on the
//                                  screen (pixels, origin bottom left), for a program that aims
//                                  the window system's pointer at it
//   [@N] snapshot NAME             the next presented frame is also written as NAME.png in the
//                                  folder of "--write-frames" (NAME: 1 to 64 letters, digits, '-'
//                                  and '_')
//   [@N] eyes NAME                 the VR device's eye textures of the next drawn frame are written
//                                  side by side (left eye first) as NAME.png in the folder of
//                                  "--write-frames" (NAME as for snapshot)
//   [@N] eyes NAME mono            as eyes NAME, and beside it NAME-mono.png: the stereo camera drawn
//                                  as a mono camera once per eye with that eye's view and projection,
//                                  side by side in the same way
//   [@N] eyes NAME mirror MODE     as eyes NAME, and beside it NAME-mirror.png: the device's mirror in
//                                  MODE (1-5) captured into a texture both eyes wide, read back
//   [@N] eyes NAME device          as eyes NAME, and beside it NAME-device.png: the device's own eye
//                                  textures of the frame (the ones the engine's eyes were copied
//                                  into before present, or the eyes themselves when the engine drew
//                                  into the device's), each eye's part side by side (array slices
//                                  read one by one)
//
// Device lines, each run in the frame it comes to (usually stamped):
//   [@N] touch PHASE FINGER X Y    finger FINGER (0-31) is at (X, Y) in screen pixels (origin bottom
//                                  left); PHASE is began, moved, stationary, ended or cancelled
//   [@N] accel X Y Z               the accelerometer reads (X, Y, Z) in g, in the device's frame
//   [@N] gyro X Y Z                the gyroscope turns at (X, Y, Z) radians per second
//   [@N] pad P connect [extended|basic] [motion]   pad P (1-16, the next free number) is plugged in
//   [@N] pad P disconnect          pad P is taken away; later pads move down one number
//   [@N] pad P button NAME VALUE   a button (a, b, x, y, lb, rb, lt, rt, up, down, left, right) at
//                                  VALUE (0 to 1, pressed above 0)
//   [@N] pad P axis NAME VALUE     a stick axis (lx, ly, rx, ry; y up is positive) at VALUE (-1 to 1)
//   [@N] pad P pause               the pad's pause button
//   [@N] keyboard text TEXT        TEXT (the rest of the line) is typed into the on-screen keyboard
//   [@N] keyboard done|cancel      the keyboard's Done or Cancel
//   [@N] keyboard frame X Y W H    the keyboard moves to that rectangle (game-view points)
//   [@N] app EVENT                 the application resigns, becomes active, enters the background,
//                                  comes to the foreground, gets a memory warning or terminates
//                                  (resign, active, background, foreground, memory, terminate);
//                                  unfocused and focused take the player's focus away and give it
//                                  back without the application resigning (as a desktop window
//                                  loses and regains it), so frames go on running
//   [@N] xr D connect ROLE         scripted XR device D (1-8) connects with role ROLE (0-7): a
//                                  tracked controller with a position, a rotation, a trigger and a
//                                  primary button (Player/ScriptedXRDevices.h)
//   [@N] xr D trigger VALUE        its trigger at VALUE (0 to 1)
//   [@N] xr D button VALUE         its primary button (0 or 1)
//   [@N] xr D position X Y Z       its position
//   [@N] xr D disconnect           it is taken away
//   [@N] hmd pose X Y Z QX QY QZ QW   the simulated VR headset's head at (X, Y, Z), turned by the
//                                  rotation (QX, QY, QZ, QW), which must not be zero (normalised
//                                  when it runs)
//   [@N] hmd present 0|1           the simulated headset is connected (1) or taken away (0)
//   [@N] hmd occlusion 0|1         the simulated headset gives an occlusion mesh (a triangle over
//                                  each corner of each eye) or none
// Pad values outside their range are clamped when they run, with one warning.
//
// "#" lines and blank lines are skipped; words are separated by spaces or tabs; a trailing '\r' is
// ignored. A stamp "@N" runs its line no earlier than frame N; an unstamped line runs in the frame
// after the one in which the line before it finished. Every wait has a limit in frames (600 unless
// "within L" says otherwise); a wait past its limit ends the run. Numbers are decimal; counts fit
// 31 bits. The file is at most kMaxInputScriptBytes and kMaxInputScriptLines actions.
//
// The run itself asks its host (the player) for what it cannot know: the state of the game's
// machines, the active scene's name, and the touches of a tap.
//
// Threads: the main thread (the player's frame loop).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "InputKit/InputKit.h"

namespace playerscript
{
inline constexpr std::size_t kMaxInputScriptBytes = 1u << 20;
inline constexpr std::size_t kMaxInputScriptLines = 100000;
inline constexpr std::int32_t kDefaultWaitLimit = 600;
inline constexpr double kFrameSeconds = 1.0 / 60.0;
// The kit action the interface's event system submits its selection with.
inline constexpr const char* kSubmitAction = "Confirm";

enum class ScriptActionKind
{
    kPress,
    kAxis,
    kController,
    kSwipe,
    kTap,
    kSubmit,
    kWaitFrames,
    kWaitSeconds,
    kWaitState,
    kWaitScene,
    kTouch,
    kAccel,
    kGyro,
    kPad,
    kKeyboard,
    kApp,
    kXR,
    kHMD,
    kSnapshot,
    kEyes,
    kLocate,
};

// The longest snapshot name.
inline constexpr std::size_t kMaxSnapshotName = 64;

enum class ScriptMachine
{
    kMenu,
    kLevel,
    kMove,
};

struct ScriptAction
{
    int line = 0; // 1-based
    std::string text; // the line as written, trimmed
    ScriptActionKind kind = ScriptActionKind::kPress;
    std::int64_t stamp = -1; // "@N", -1 without
    std::string name;        // the action, the path, the scene or the snapshot
    float value = 0.0f;      // an axis value
    inputkit::ControllerType controller = inputkit::ControllerType::kKeyboard;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int32_t count = 0; // swipe frames, waited frames, the state id
    double seconds = 0.0;
    ScriptMachine machine = ScriptMachine::kMenu;
    std::int32_t limit = kDefaultWaitLimit;
    // Device lines: the second word (the phase, the pad's or keyboard's verb, the event), the
    // finger or pad number, and the numbers that follow.
    std::string verb;
    std::int32_t index = 0;
    double numbers[8] = {};
};

// Whether the actions hold device lines of these kinds (the player picks its device sources
// before it starts).
bool UsesDevice(const std::vector<ScriptAction>& actions, ScriptActionKind kind);

// The actions of the script; false with error "line N: what is wrong". `knownAction` answers
// whether an action name is one of the kit's (an unknown one is a script error).
bool ParseInputScript(const std::string& text, bool (*knownAction)(const std::string& name),
                      std::vector<ScriptAction>& actions, std::string& error);

const char* MachineName(ScriptMachine machine);

// What the run asks of the player.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    // The machine's current state id; -1 when it does not run.
    virtual std::int32_t MachineState(ScriptMachine machine) = 0;
    virtual std::string ActiveScene() = 0;
    // Puts the tap's finger down on the object at the path; false when the path names nothing now.
    virtual bool Tap(const std::string& path) = 0;
    // Lifts the finger of the last tap; called in the frame after the tap, before that frame's input
    // is queued.
    virtual void EndTap() {}
    // Hands the frame's input to the kit's scripted source.
    virtual void Queue(const inputkit::FrameInput& frame) = 0;
    // Runs a device line in frame `frame`; "" when it ran, else what went wrong.
    virtual std::string Device(const ScriptAction& action, std::int64_t frame)
    {
        (void)frame;
        return "\"" + action.text + "\" needs the player's devices";
    }
    // Prints where the object at the path lies on the screen; "" when it was found, else what is
    // wrong.
    virtual std::string Locate(const std::string& path)
    {
        (void)path;
        return "\"locate\" needs the player's scene";
    }
    // Has the next presented frame written also as the snapshot `name`; "" when it will be, else
    // what is wrong.
    virtual std::string Snapshot(const std::string& name)
    {
        (void)name;
        return "\"snapshot\" needs frames written";
    }
    // Has the VR device's eye textures of the next drawn frame written as `name`; "" when they
    // will be, else what is wrong.
    virtual std::string Eyes(const std::string& name)
    {
        (void)name;
        return "\"eyes\" needs frames written";
    }
    // Has the stereo camera drawn mono with each eye's view and projection after the next drawn
    // frame, written as `name` beside the eyes; "" when it will be, else what is wrong.
    virtual std::string MonoEyes(const std::string& name)
    {
        (void)name;
        return "\"eyes NAME mono\" needs frames written";
    }
    // Has the VR device's mirror captured in `mode` after the next drawn frame, written as `name`
    // beside the eyes; "" when it will be, else what is wrong.
    virtual std::string MirrorCapture(const std::string& name, std::int32_t mode)
    {
        (void)name;
        (void)mode;
        return "\"eyes NAME mirror MODE\" needs frames written";
    }
    // Has the VR device's own eye textures of the next drawn frame written as `name` beside the
    // eyes; "" when they will be, else what is wrong.
    virtual std::string DeviceEyes(const std::string& name)
    {
        (void)name;
        return "\"eyes NAME device\" needs frames written";
    }
};

enum class ScriptStatus
{
    kRunning,
    kFinished,   // every line ran
    kScriptError, // a line failed when it came (its message says which)
    kWaitExpired, // a wait passed its limit
};

// Plays the actions, one call per frame before the frame runs.
class InputScriptRun
{
public:
    explicit InputScriptRun(std::vector<ScriptAction> actions) : m_Actions(std::move(actions)) {}
    // Frame `frame` (0-based) is about to run.
    ScriptStatus Step(std::int64_t frame, ScriptHost& host);
    ScriptStatus Status() const { return m_Status; }
    // The failure's text: the line and what happened.
    const std::string& Message() const { return m_Message; }

private:
    bool Start(const ScriptAction& action, std::int64_t frame, ScriptHost& host);
    bool WaitDone(const ScriptAction& action, std::int64_t frame, ScriptHost& host);
    void Fail(ScriptStatus status, const ScriptAction& action, const std::string& what);

    std::vector<ScriptAction> m_Actions;
    std::size_t m_Next = 0;
    std::int64_t m_EarliestFrame = 0; // the next unstamped line's frame
    bool m_InWait = false;
    std::int64_t m_WaitStart = 0;
    // A swipe in progress: frames left, and the frame it is on.
    std::int32_t m_SwipeFrame = -1;
    // The frame in which the last tap's finger is lifted (-1: none down).
    std::int64_t m_TapEndFrame = -1;
    inputkit::FrameInput m_Held; // axes and controller kept between frames
    ScriptStatus m_Status = ScriptStatus::kRunning;
    std::string m_Message;
};
} // namespace playerscript
