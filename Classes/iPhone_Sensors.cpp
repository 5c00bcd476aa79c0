/*
 * Runs the process's one motion manager and hands its latest readings to the engine, turned to the
 * current interface orientation. A static registrar gives the runtime three hooks: start, poll and
 * stop. Each poll samples the accelerometer, then the gyroscope, then updates the game
 * controllers. The manager, the options and the test overrides share one state object. The
 * gyroscope option and the accelerometer frequency are read when the sensors start, so they have
 * to be set before that.
 */
#include "Classes/iPhone_Sensors.h"

#include <memory>

#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"

namespace
{
// One per interface orientation code 1 to 4 (index 0 unused).
constexpr SensorQuaternion kOrientationQuaternions[5] = {
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.70710677f, -0.70710677f},
    {0.0f, 0.0f, -0.70710677f, -0.70710677f},
};

// Stopping the sensors drops the manager but keeps the options and overrides, which apply again at
// the next start.
struct SensorState
{
    std::unique_ptr<CMMotionManager> manager;
    bool queue = false; // the operation queue made beside the manager; no handler uses it
    bool gyroscopeOn = false;
    float gyroscopeInterval = 0.0f;
    bool compensation = true;
    // 0 asks the game view.
    int32_t orientationOverride = 0;
    // Negative asks the player settings. 0 is a real override, one that keeps the accelerometer
    // from starting.
    int32_t frequencyOverride = -1;
};

SensorState& Sensors()
{
    static SensorState state;
    return state;
}

SensorVector Remapped(double x, double y, double z, int32_t orientation)
{
    return OrientationRemapVector(
        SensorVector{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, orientation);
}
} // namespace

// Turns the vector around z, so z itself never changes. Code 2 is a half turn, and codes 3 and 4
// are quarter turns in opposite directions: (1, 0, 0) becomes (0, 1, 0) for code 3 and (0, -1, 0)
// for code 4.
SensorVector OrientationRemapVector(SensorVector v, int32_t orientation)
{
    if (!Sensors().compensation)
        return v;
    switch (orientation)
    {
        case 2:
            return {-v.x, -v.y, v.z};
        case 3:
            return {-v.y, v.x, v.z};
        case 4:
            return {v.y, -v.x, v.z};
        default:
            return v;
    }
}

SensorQuaternion OrientationRemapQuaternion(SensorQuaternion q, int32_t orientation)
{
    // Also keeps the table index within bounds. The compensation switch is not consulted here; it
    // acts on vectors only.
    if (orientation < 2 || orientation > 4)
        return q;
    const SensorQuaternion& r = kOrientationQuaternions[orientation];
    // The identity with code 2 gives (0, 0, 1, 0), the table's own entry. A zero quaternion stays
    // zero, which SampleGyroscope relies on when there is no attitude.
    return {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
            q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}

void SetSensorOrientationCompensation(bool on)
{
    Sensors().compensation = on;
}

void SetSensorOrientationOverride(int32_t orientation)
{
    Sensors().orientationOverride = orientation;
}

int32_t SensorOrientation()
{
    const int32_t forced = Sensors().orientationOverride;
    return forced != 0 ? forced : GetContentOrientation();
}

int32_t AccelerometerFrequency()
{
    const int32_t forced = Sensors().frequencyOverride;
    if (forced >= 0)
        return forced;
    return DurezGetAccelerometerFrequency();
}

void SetAccelerometerFrequencyOverride(int32_t hertz)
{
    Sensors().frequencyOverride = hertz;
}

void SetGyroscopeOption(bool on, float updateIntervalSeconds)
{
    Sensors().gyroscopeOn = on;
    Sensors().gyroscopeInterval = updateIntervalSeconds;
}

// Can be called again while running: the gyroscope part is then applied anew with the current
// option and interval, while the accelerometer is left as it is and the result is false.
bool StartMotionSensors()
{
    SensorState& state = Sensors();
    state.queue = true;
    const bool existed = state.manager != nullptr;
    if (!existed)
        state.manager = std::make_unique<CMMotionManager>();
    CMMotionManager& manager = *state.manager;
    if (state.gyroscopeOn)
    {
        if (manager.isGyroAvailable())
        {
            manager.startGyroUpdates();
            manager.setGyroUpdateInterval(state.gyroscopeInterval);
        }
        if (manager.isDeviceMotionAvailable())
        {
            manager.startDeviceMotionUpdates();
            manager.setDeviceMotionUpdateInterval(state.gyroscopeInterval);
        }
    }
    if (existed)
        return false;
    const int32_t frequency = AccelerometerFrequency();
    // A frequency below 1 means no accelerometer, and it also keeps 0 out of the division below. A
    // frequency of 60 gives an interval of about 0.0167 seconds.
    if (!manager.isAccelerometerAvailable() || frequency < 1)
        return false;
    manager.setAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
    manager.startAccelerometerUpdates();
    return true;
}

// Does nothing to the sensors when none were started, so it can be called twice. Pointers from
// GetSensorMotionManager end here.
void StopMotionSensors()
{
    SensorState& state = Sensors();
    if (state.manager != nullptr)
    {
        state.manager->stopGyroUpdates();
        state.manager->stopDeviceMotionUpdates();
        state.manager->stopAccelerometerUpdates();
        state.manager.reset();
    }
    state.queue = false;
}

void SampleAccelerometer()
{
    const CMMotionManager* manager = Sensors().manager.get();
    const CMAccelerometerData* data = manager != nullptr ? manager->latestAccelerometerData() : nullptr;
    // Without a reading nothing is reported, unlike SampleGyroscope, which reports its defaults.
    if (data == nullptr)
        return;
    const CMAcceleration& a = data->acceleration;
    const SensorVector v = Remapped(a.x, a.y, a.z, SensorOrientation());
    ReportAcceleration(v.x, v.y, static_cast<float>(a.z), data->timestamp);
}

// Sends all five values on every call. Those without a reading go out as zero vectors and, for the
// attitude, the identity.
void SampleGyroscope()
{
    const CMMotionManager* manager = Sensors().manager.get();
    SensorVector raw, rate, user, gravity;
    SensorQuaternion attitude;
    if (manager != nullptr)
    {
        const int32_t orientation = SensorOrientation();
        if (const CMGyroData* gyro = manager->latestGyroData())
            raw = Remapped(gyro->rotationRate.x, gyro->rotationRate.y, gyro->rotationRate.z, orientation);
        if (const CMDeviceMotion* latest = manager->latestDeviceMotion())
        {
            const CMDeviceMotion& motion = *latest;
            rate = Remapped(motion.rotationRate.x, motion.rotationRate.y, motion.rotationRate.z, orientation);
            user = Remapped(motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z,
                            orientation);
            gravity = Remapped(motion.gravity.x, motion.gravity.y, motion.gravity.z, orientation);
            const CMQuaternion& q = motion.attitude;
            // A motion sample that has no attitude gives the zero quaternion, which differs from
            // the identity sent when there is no sample at all.
            attitude = motion.hasAttitude ? SensorQuaternion{static_cast<float>(q.x), static_cast<float>(q.y),
                                                             static_cast<float>(q.z), static_cast<float>(q.w)}
                                          : SensorQuaternion{0.0f, 0.0f, 0.0f, 0.0f};
            attitude = OrientationRemapQuaternion(attitude, orientation);
        }
    }
    ReportGyroRawRotationRate(0, raw.x, raw.y, raw.z);
    ReportGyroRotationRate(0, rate.x, rate.y, rate.z);
    ReportGyroUserAcceleration(0, user.x, user.y, user.z);
    ReportGyroGravity(0, gravity.x, gravity.y, gravity.z);
    ReportGyroAttitude(0, attitude.x, attitude.y, attitude.z, attitude.w);
}

// False until StartMotionSensors has made the manager, whatever the hardware has.
bool GyroscopeAvailable()
{
    const CMMotionManager* manager = Sensors().manager.get();
    return manager != nullptr && manager->isGyroAvailable();
}

// The state keeps ownership; the caller must not delete the manager.
CMMotionManager* GetSensorMotionManager()
{
    return Sensors().manager.get();
}

// ---- The platform runtime's device input ----

namespace
{
// Drops the result, which is false even when the gyroscope alone was started.
void StartDeviceInput()
{
    StartMotionSensors();
}

void PollDeviceInput()
{
    SampleAccelerometer();
    SampleGyroscope();
    UpdateJoysticks();
}

// The layer's sensors and controllers join the runtime's input step in every program that links
// the layer.
struct DeviceInputRegistrar
{
    DeviceInputRegistrar()
    {
        const DurezDeviceInputHooks hooks{StartDeviceInput, PollDeviceInput, StopMotionSensors};
        DurezSetDeviceInputHooks(&hooks);
    }
};
// Its constructor sets the hooks during static initialization, so no explicit call is needed.
const DeviceInputRegistrar gDeviceInputRegistrar;
} // namespace
