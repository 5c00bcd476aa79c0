#pragma once
// The application layer's sensor glue: the motion sensors and the game controllers, polled once a
// frame by the platform runtime's input step and handed to the engine's input.
//
// Motion: one process-wide motion manager (PlatformDependent/Linux/CoreMotion), started when
// graphics start and stopped at termination. Every vector is turned from the device's frame into
// the frame of the current interface orientation before it is reported, so the engine sees values
// relative to the screen as it is held. The orientation is the game view's content orientation
// (1 portrait, 2 upside down, 3 and 4 the two landscapes), or the one a host without a view set.
//
// Controllers (iPhone_GameControllers.cpp): every connected controller of the game-controller
// layer (PlatformDependent/Linux/GameController) is joystick i + 1; its buttons are reported as
// the keys "joystick J button N" and as axes, then the keys "joystick button N" stand for the same
// button on any joystick.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

// ---- Motion sensors ----

// The remap's quaternions and vectors, as 32-bit floats.
struct SensorVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct SensorQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Codes 2, 3 and 4 turn the vector; any other code leaves it (also with compensation off).
SensorVector OrientationRemapVector(SensorVector v, int32_t orientation);
// q x r (Hamilton product, q on the left) for codes 2, 3 and 4, r being that code's quaternion.
SensorQuaternion OrientationRemapQuaternion(SensorQuaternion q, int32_t orientation);
// The orientation compensation (on by default).
void SetSensorOrientationCompensation(bool on);

// The orientation the remap uses when there is no game view (tests, benchmarks); 0, the default,
// means "ask the game view".
void SetSensorOrientationOverride(int32_t orientation);
int32_t SensorOrientation();

// The player setting in Hz (the player settings' accelerometer frequency; 0 without settings).
int32_t AccelerometerFrequency();
// In place of the player setting (tests); a negative value asks the settings again.
void SetAccelerometerFrequencyOverride(int32_t hertz);

// The gyroscope option and its update interval; the start-up turns the option off.
void SetGyroscopeOption(bool on, float updateIntervalSeconds);

// Creates the manager on the first call and starts the sensors; true when the last start step ran.
bool StartMotionSensors();
void StopMotionSensors();
void SampleAccelerometer();
void SampleGyroscope();
bool GyroscopeAvailable();
inline int SensorFlagAlwaysOff()
{
    return 0;
}
// The process's manager, null when not started (tests).
class CMMotionManager;
CMMotionManager* GetSensorMotionManager();

// ---- Game controllers ----

inline constexpr int32_t BTN_COUNT = 17;
struct GCControllerButtonInput;

void InitJoysticks();
void UpdateJoysticks();
int JoystickCount();
// The joystick's name, at most size bytes with the terminating zero.
void JoystickName(int index, char* buffer, size_t size);
void ReportJoystickButton(int position, int button, const GCControllerButtonInput& input);
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed);

// The clock of the gravity-estimated rotation rate (seconds since the reference date); null puts
// the wall clock back (tests).
void SetJoystickMotionClock(double (*now)());
// Forgets the class look-up, the estimate's state, the pause flags and the pressed keys (tests).
void ResetJoysticks();
