// The application layer's per-frame device polls.
//
// PadUpdate: one controller update over four SDL virtual gamepads (SDL's dummy video driver, no
// display): UpdateJoysticks through the game-controller layer (SDL's poll, every button as a key
// and an axis, the any-joystick keys) against the same reads done straight through
// SDL_GameControllerGetButton and SDL_GameControllerGetAxis into the input manager's setters.
//
// SensorSample: one frame's sensor sample (the accelerometer and the gyroscope's five reports,
// turned for orientation 4) through the motion manager against the same remap and reports without
// the layer.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>

#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Tests/SdlVirtualPads.h"

namespace
{
// Engine joystick numbers run from 1 to kPads, one above the array index. Number 0 stands for the
// any-joystick keys.
constexpr int kPads = 4;

InputManager* g_Input = nullptr;

// Builds the input manager on the first call and hands back the same one afterwards, so both pad
// cases write into one object. The order matters: the type registry has to exist before classes
// are registered in it, and the types are initialised before an object is produced from one.
InputManager& Input()
{
    if (g_Input == nullptr)
    {
        CreateObjectTablesAndTypeRegistry();
        RegisterGameManagerClasses();
        InputManager::RegisterInputManagerClass();
        InitializeAllRuntimeTypes();
        g_Input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0,
                                                                   kMemBaseObject, kCreateObjectDefault));
        // Code that is handed no manager pointer finds it through the context.
        SetManagerInContext(kManagerInputManager, g_Input);
    }
    return *g_Input;
}

// Attaches the pads in its constructor. ok turns true only after the last pad is attached, so an
// early return leaves it false and the cases skip themselves with SDL's error text.
struct VirtualPads
{
    SDL_Joystick* joysticks[kPads] = {};
    bool ok = false;

    VirtualPads()
    {
        // Set before the controller source is chosen, so that SDL already finds the driver name
        // when it starts. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!SetControllerSource(ControllerSourceKind::kSDL2))
            return;
        for (SDL_Joystick*& joystick : joysticks)
        {
            joystick = AttachVirtualGamepad("Bench Pad");
            if (joystick == nullptr)
                return;
            // SDL applies virtual values at its next joystick update, not at once. They are set
            // only here, so every timed frame reads the same state: A held and the left stick's Y
            // at -20000.
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -20000);
        }
        ok = true;
    }
};

// The static is built on the first call only, so a failed attach is not tried again and both cases
// see the same result.
VirtualPads& Pads()
{
    static VirtualPads pads;
    return pads;
}

void BM_PadUpdate_Engine(benchmark::State& state)
{
    Input();
    if (!Pads().ok)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // One update outside the timing lets the engine find the pads, so that the count below means
    // something and the cost of discovery stays out of the loop.
    UpdateJoysticks();
    if (JoystickCount() != kPads)
    {
        state.SkipWithError("the virtual pads are not all seen");
        return;
    }
    for (auto _ : state)
    {
        UpdateJoysticks();
        Input().InputEndFrame();
    }
    benchmark::DoNotOptimize(Input().GetJoystickAxis(1, 1));
}
BENCHMARK(BM_PadUpdate_Engine)->Name("PadUpdate/Engine");

// The table's reads done straight: the same buttons and axes of each pad as keys and axes, then the
// any-joystick keys.
void BM_PadUpdate_SdlDirect(benchmark::State& state)
{
    InputManager& input = Input();
    if (!Pads().ok)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The lookup by instance ID finds only controllers that are already open, for example when the
    // engine case ran earlier in the same process. The rest stay null and are opened below.
    SDL_GameController* pads[kPads] = {};
    for (int i = 0; i < kPads; ++i)
        pads[i] = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(Pads().joysticks[i]));
    if (pads[kPads - 1] == nullptr)
        SDL_GameControllerUpdate();
    // Opening takes a device index, not the instance ID used in the lookup above.
    for (int i = 0; i < kPads; ++i)
        if (pads[i] == nullptr && (pads[i] = SDL_GameControllerOpen(i)) == nullptr)
        {
            state.SkipWithError(SDL_GetError());
            return;
        }
    // The position in this table decides the engine's number: entry b becomes button and axis 4 +
    // b. A is entry 10, so it lands on 14, and reordering the entries would move the keys.
    const SDL_GameControllerButton buttons[12] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_X};
    const SDL_GameControllerAxis sticks[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                              SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
    for (auto _ : state)
    {
        SDL_GameControllerUpdate();
        // Cleared each frame, so a released button does not linger. Entry 11 writes index 15, so
        // BTN_COUNT must be at least 16.
        bool any[BTN_COUNT] = {};
        for (int i = 0; i < kPads; ++i)
        {
            const int joystick = i + 1;
            // Sticks fill axes 0 to 3. Dividing by 32767 turns the left Y value of -20000 into
            // about -0.61, the axis 1 value read back after the loop.
            for (int a = 0; a < 4; ++a)
                input.SetJoystickAxis(joystick, a,
                                      static_cast<float>(SDL_GameControllerGetAxis(pads[i], sticks[a])) / 32767.0f);
            for (int b = 0; b < 12; ++b)
            {
                const bool down = SDL_GameControllerGetButton(pads[i], buttons[b]) != 0;
                input.SetKeyState(JoystickButtonKeyCode(joystick, 4 + b), down);
                input.SetJoystickAxis(joystick, 4 + b, down ? 1.0f : 0.0f);
                any[4 + b] = any[4 + b] || down;
            }
            input.SetKeyState(JoystickButtonKeyCode(joystick, 0), false);
        }
        // Written after all pads have been gathered, so a pad with the button up cannot clear what
        // another pad holds down.
        for (int n = 0; n < BTN_COUNT; ++n)
            input.SetKeyState(JoystickButtonKeyCode(0, n), any[n]);
        input.InputEndFrame();
    }
    benchmark::DoNotOptimize(input.GetJoystickAxis(1, 1));
}
BENCHMARK(BM_PadUpdate_SdlDirect)->Name("PadUpdate/SdlDirect");

// Sets up both sensor cases. The library may call a benchmark function several times while it
// settles the iteration count, so this has to bear repeated calls: the sensors are started only if
// no motion manager exists yet.
void PrepareSensors()
{
    SetMotionSource(MotionSourceKind::kScripted);
    SetAccelerometerFrequencyOverride(60);
    SetGyroscopeOption(true, 1.0f / 60.0f);
    SetSensorOrientationOverride(4);
    if (GetSensorMotionManager() == nullptr)
        StartMotionSensors();
    PushScriptedAcceleration({{0.1, -0.9, -0.2}, 1.0});
    PushScriptedGyro({{0.3, 0.2, 0.1}, 1.0});
    CMDeviceMotion motion;
    motion.rotationRate = {0.3, 0.2, 0.1};
    motion.gravity = {0.0, -1.0, 0.0};
    motion.userAcceleration = {0.01, 0.02, 0.03};
    motion.attitude = {0.1, 0.2, 0.3, 0.9};
    PushScriptedDeviceMotion(motion);
}

void BM_SensorSample_Engine(benchmark::State& state)
{
    PrepareSensors();
    for (auto _ : state)
    {
        SampleAccelerometer();
        SampleGyroscope();
    }
    benchmark::DoNotOptimize(GetMotionInput().GetAttitude().w);
}
BENCHMARK(BM_SensorSample_Engine)->Name("SensorSample/Engine");

// The remap and the reports on values already in hand.
void BM_SensorSample_Direct(benchmark::State& state)
{
    PrepareSensors();
    // These repeat the scripted values of PrepareSensors. Change both together, or the two cases
    // stop working on the same sample.
    const SensorVector acceleration{0.1f, -0.9f, -0.2f};
    const SensorVector rate{0.3f, 0.2f, 0.1f}, gravity{0.0f, -1.0f, 0.0f}, user{0.01f, 0.02f, 0.03f};
    const SensorQuaternion attitude{0.1f, 0.2f, 0.3f, 0.9f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(acceleration);
        const SensorVector a = OrientationRemapVector(acceleration, 4);
        // Only x and y come from the turned vector here; z is passed on as it was read.
        ReportAcceleration(a.x, a.y, acceleration.z, 1.0);
        const SensorVector r = OrientationRemapVector(rate, 4);
        // One turned rate serves both the raw and the plain rotation report, so five reports need
        // only four remaps.
        ReportGyroRawRotationRate(0, r.x, r.y, r.z);
        ReportGyroRotationRate(0, r.x, r.y, r.z);
        const SensorVector u = OrientationRemapVector(user, 4);
        ReportGyroUserAcceleration(0, u.x, u.y, u.z);
        const SensorVector g = OrientationRemapVector(gravity, 4);
        ReportGyroGravity(0, g.x, g.y, g.z);
        const SensorQuaternion q = OrientationRemapQuaternion(attitude, 4);
        ReportGyroAttitude(0, q.x, q.y, q.z, q.w);
    }
    benchmark::DoNotOptimize(GetMotionInput().GetAttitude().w);
}
BENCHMARK(BM_SensorSample_Direct)->Name("SensorSample/Direct");
} // namespace

BENCHMARK_MAIN();
