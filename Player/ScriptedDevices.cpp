// The input script's device lines (ScriptedDevices.h).

#include "Player/ScriptedDevices.h"

#include "Player/ScriptedXRDevices.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Classes/DurezEngine.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"

namespace playerscript
{
namespace
{
// The fingers the script holds down, by finger number; each touch line hands the whole set over.
std::map<std::int32_t, Touch>& Fingers()
{
    // Kept between calls, because one script line names one finger while the hand-over needs the
    // whole set. The map sorts by finger number, so the fingers are handed over in that order.
    static std::map<std::int32_t, Touch> fingers;
    return fingers;
}

// Any name not tested here, not just the script's word for a cancelled touch, becomes kCanceled,
// which takes the finger off the set after its hand-over.
TouchPhase PhaseOf(const std::string& name)
{
    if (name == "began")
        return TouchPhase::kBegan;
    if (name == "moved")
        return TouchPhase::kMoved;
    if (name == "stationary")
        return TouchPhase::kStationary;
    if (name == "ended")
        return TouchPhase::kEnded;
    return TouchPhase::kCanceled;
}

// Updates the named finger, hands over the whole set, then ages it for the next touch line. For
// example, after finger 1 began at (100, 200), a line for finger 2 hands over finger 1 as
// stationary at (100, 200) and finger 2 as began.
std::string ApplyTouch(const ScriptAction& action)
{
    std::map<std::int32_t, Touch>& fingers = Fingers();
    Touch touch;
    touch.fingerId = action.index;
    touch.positionX = static_cast<float>(action.numbers[0]);
    touch.positionY = static_cast<float>(action.numbers[1]);
    touch.phase = PhaseOf(action.verb);
    // A second line for a held finger overwrites its entry, so a finger number appears at most
    // once in the set.
    fingers[action.index] = touch;
    Touch set[kMaxScriptedTouches];
    // The count is tested before each write because the map has no size limit and the array does;
    // past the limit, the highest finger numbers are the ones left out.
    std::size_t count = 0;
    for (const auto& [finger, held] : fingers)
        if (count < kMaxScriptedTouches)
            set[count++] = held;
    if (!GetHostInput().SetScriptedTouches(set, count))
        return "the touches could not be handed over";
    // A finger that ended is gone after this frame; the others stay where they are.
    for (auto it = fingers.begin(); it != fingers.end();)
    {
        // An ending phase has to be handed over once before the finger goes, so the erase comes
        // after the hand-over. Erasing returns the next element, which keeps the loop valid.
        if (it->second.phase == TouchPhase::kEnded || it->second.phase == TouchPhase::kCanceled)
            it = fingers.erase(it);
        else
            (it++)->second.phase = TouchPhase::kStationary;
    }
    return "";
}

// Sample times on the script's clock, from the first frame's (never 0, which reads as "no sample").
double SampleTime(std::int64_t frame)
{
    // Frame 0 gives one kFrameSeconds and frame 1 gives two, so the times grow with the frame
    // number.
    return static_cast<double>(frame + 1) * kFrameSeconds;
}

// An acceleration line pushes one sample. A gyro line pushes two, the raw rotation rate and a
// device motion built from the same rate and time, so that both readings agree.
std::string ApplySensor(const ScriptAction& action, std::int64_t frame)
{
    if (action.kind == ScriptActionKind::kAccel)
    {
        CMAccelerometerData data;
        data.acceleration = {action.numbers[0], action.numbers[1], action.numbers[2]};
        data.timestamp = SampleTime(frame);
        return PushScriptedAcceleration(data) ? "" : "the sample is not a finite number";
    }
    CMGyroData gyro;
    gyro.rotationRate = {action.numbers[0], action.numbers[1], action.numbers[2]};
    gyro.timestamp = SampleTime(frame);
    CMDeviceMotion motion;
    motion.rotationRate = gyro.rotationRate;
    // The script gives no attitude, so gravity is a fixed unit vector along negative z.
    motion.gravity = {0.0, 0.0, -1.0};
    motion.timestamp = gyro.timestamp;
    // The device motion is pushed only if the raw gyro sample was taken.
    return PushScriptedGyro(gyro) && PushScriptedDeviceMotion(motion) ? "" : "the sample is not a finite number";
}

// Pads are numbered from 1 in the script and from 0 in the pad calls. Connecting is handled before
// the check that the pad exists, since it names a pad that is not there yet; the verbs after that
// check need a connected pad.
std::string ApplyPad(const ScriptAction& action)
{
    const std::size_t position = static_cast<std::size_t>(action.index - 1);
    const int count = JoystickCount();
    if (action.verb == "connect")
    {
        // Pads connect in sequence with no gaps: with two connected, only pad 3 is accepted here.
        if (action.index != count + 1)
            return "pad " + std::to_string(action.index) + " cannot connect with " + std::to_string(count) +
                   " connected (the next is " + std::to_string(count + 1) + ")";
        ScriptedPadDesc desc;
        // Any profile name other than "basic" gives the extended profile.
        desc.profile = action.name == "basic" ? GCProfile::kBasic : GCProfile::kExtended;
        desc.hasMotion = action.count != 0;
        return ConnectScriptedPad(desc) >= 0 ? "" : "scripted pads are off";
    }
    if (action.index > count)
        return "pad " + std::to_string(action.index) + " is not connected";
    if (action.verb == "disconnect")
        return DisconnectScriptedPad(position) ? "" : "the pad cannot be taken away";
    if (action.verb == "pause")
        return PauseScriptedPad(position) ? "" : "the pad cannot pause";
    // Every verb not handled above sets one control: the name picks it and the first number is its
    // value.
    PadControl control;
    if (!PadControlFromName(action.name, control))
        return "unknown pad control \"" + action.name + "\"";
    if (!SetScriptedPadControl(position, control, static_cast<float>(action.numbers[0])))
        return "pad " + std::to_string(action.index) + " has no " + action.name;
    return "";
}

// Text, done and cancel act on an open keyboard and report an error if the call did not run; any
// other verb is taken as a move.
std::string ApplyKeyboard(const ScriptAction& action)
{
    bool ran = false;
    if (action.verb == "text")
        ran = HostKeyboardType(action.name.c_str());
    else if (action.verb == "done")
        ran = HostKeyboardDone();
    else if (action.verb == "cancel")
        ran = HostKeyboardCancel();
    else
    {
        HostKeyboardMove(CGRectMake(action.numbers[0], action.numbers[1], action.numbers[2], action.numbers[3]));
        return ""; // a move sets where the keyboard is, also while it is hidden
    }
    return ran ? "" : "no on-screen keyboard is open";
}

// The simulated VR headset's head pose (normalised), its connection or its occlusion mesh.
std::string ApplyScriptedHeadset(const ScriptAction& action)
{
    if (action.verb == "present")
    {
        SetSimulatedHeadsetPresent(action.numbers[0] != 0.0);
        return "";
    }
    if (action.verb == "occlusion")
    {
        SetSimulatedHeadsetOcclusionMesh(action.numbers[0] != 0.0);
        return "";
    }
    // Numbers 0 to 2 are the position and 3 to 6 the rotation. Dividing by the length makes a unit
    // quaternion: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    const double length = std::sqrt(action.numbers[3] * action.numbers[3] + action.numbers[4] * action.numbers[4] +
                                    action.numbers[5] * action.numbers[5] + action.numbers[6] * action.numbers[6]);
    // Written as a negated comparison so that a NaN length is refused too, and the divisions below
    // never divide by zero.
    if (!(length > 1e-6))
        return "the head's rotation is zero";
    const float position[3] = {static_cast<float>(action.numbers[0]), static_cast<float>(action.numbers[1]),
                               static_cast<float>(action.numbers[2])};
    const float rotation[4] = {static_cast<float>(action.numbers[3] / length), static_cast<float>(action.numbers[4] / length),
                               static_cast<float>(action.numbers[5] / length), static_cast<float>(action.numbers[6] / length)};
    SetSimulatedHeadsetPose(position, rotation);
    return "";
}

// Calls the delegate directly, one callback for each line, and adds no companion events: a script
// that wants resign before background writes both lines. Focus changes go to the player instead of
// the delegate, and any verb not listed terminates the application with status 0.
std::string ApplyApp(const ScriptAction& action)
{
    UIApplication* application = UIApplication::Shared();
    if (application == nullptr)
        return "no application runs";
    UIApplicationDelegate& delegate = application->GetDelegate();
    if (action.verb == "resign")
        delegate.WillResignActive(*application);
    else if (action.verb == "active")
        delegate.DidBecomeActive(*application);
    else if (action.verb == "background")
        delegate.DidEnterBackground(*application);
    else if (action.verb == "foreground")
        delegate.WillEnterForeground(*application);
    else if (action.verb == "memory")
        delegate.DidReceiveMemoryWarning(*application);
    else if (action.verb == "unfocused" || action.verb == "focused")
        PlayerSetFocus(action.verb == "focused");
    else
        application->Terminate(0);
    return "";
}
} // namespace

void PrepareScriptedDevices(const std::vector<ScriptAction>& actions)
{
    // Both sensor kinds share one motion source, so either of them switches it to the scripted
    // one.
    if (UsesDevice(actions, ScriptActionKind::kAccel) || UsesDevice(actions, ScriptActionKind::kGyro))
        SetMotionSource(MotionSourceKind::kScripted);
    // The gyroscope is an option of its own, turned on with an interval of one script frame; a
    // script with acceleration lines alone leaves it as it was.
    if (UsesDevice(actions, ScriptActionKind::kGyro))
        SetGyroscopeOption(true, static_cast<float>(kFrameSeconds));
    if (UsesDevice(actions, ScriptActionKind::kPad))
        SetControllerSource(ControllerSourceKind::kScripted);
}

// The frame number matters to the sensor lines alone, which turn it into a sample time; the other
// kinds take effect without a time.
std::string ApplyScriptedDevice(const ScriptAction& action, std::int64_t frame)
{
    switch (action.kind)
    {
        case ScriptActionKind::kTouch:
            return ApplyTouch(action);
        case ScriptActionKind::kAccel:
        case ScriptActionKind::kGyro:
            return ApplySensor(action, frame);
        case ScriptActionKind::kPad:
            return ApplyPad(action);
        case ScriptActionKind::kKeyboard:
            return ApplyKeyboard(action);
        case ScriptActionKind::kApp:
            return ApplyApp(action);
        case ScriptActionKind::kXR:
            return ApplyScriptedXR(action);
        case ScriptActionKind::kHMD:
            return ApplyScriptedHeadset(action);
        default:
            return "not a device line";
    }
}
} // namespace playerscript
