/*
 * Answers motion queries from one process-wide source, which is absent, scripted or SDL's sensors.
 * SetMotionSource switches it and opens or closes SDL's devices, and the push functions fill the
 * scripted samples. A manager keeps its own running flags and SDL readings: a start method sets
 * the flag if the sensor is available, the latest methods then return a pointer to a sample or
 * null, and the methods with an out parameter copy that sample. SDL is read when a caller asks;
 * nothing is queued, and a new sample replaces the old.
 */
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"

#include <SDL.h>

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The has flags tell a pushed sample from a default one. Availability is kept apart, so a sensor
// can be marked away without losing its sample.
struct ScriptedSamples
{
    bool hasAcceleration = false, hasGyro = false, hasDeviceMotion = false;
    CMAccelerometerData acceleration;
    CMGyroData gyro;
    CMDeviceMotion deviceMotion;
    bool accelerometerAvailable = true, gyroAvailable = true, deviceMotionAvailable = true;
};

struct SdlSensors
{
    // Set only when the subsystem started, so that closing gives back just what was taken.
    bool subsystem = false;
    SDL_Sensor* accelerometer = nullptr;
    SDL_Sensor* gyro = nullptr;
};

struct MotionSourceState
{
    MotionSourceKind kind = MotionSourceKind::kAbsent;
    ScriptedSamples scripted;
    SdlSensors sdl;
    bool warnedNotFinite = false;
};

MotionSourceState& Source()
{
    // Built on first use, so it is ready even for a caller that runs during static initialization.
    static MotionSourceState state;
    return state;
}

bool Finite(double a, double b, double c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// Warns once until ResetMotionSource, so a sensor that keeps giving bad values does not flood the
// log. The result is always false, which lets callers return it directly.
bool RefuseNotFinite()
{
    MotionSourceState& state = Source();
    if (!state.warnedNotFinite)
    {
        state.warnedNotFinite = true;
        WarningString("motion sensors: a sample that is not a finite number was dropped");
    }
    return false;
}

void OpenSdlSensors(SdlSensors& sdl)
{
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
    {
        WarningStringMsg("motion sensors: SDL's sensors cannot start (%s); there are none", SDL_GetError());
        // Both sensors stay null, so they are reported as unavailable while the source still reads
        // kSDL2.
        return;
    }
    sdl.subsystem = true;
    for (int i = 0; i < SDL_NumSensors(); ++i)
    {
        const SDL_SensorType type = SDL_SensorGetDeviceType(i);
        // The first sensor of each type that opens is used. One that fails to open leaves null, so
        // the next of its type is tried.
        if (type == SDL_SENSOR_ACCEL && sdl.accelerometer == nullptr)
            sdl.accelerometer = SDL_SensorOpen(i);
        else if (type == SDL_SENSOR_GYRO && sdl.gyro == nullptr)
            sdl.gyro = SDL_SensorOpen(i);
    }
}

void CloseSdlSensors(SdlSensors& sdl)
{
    // Sensors are closed before their subsystem, and the reset at the end keeps the old pointers
    // from being used or closed again.
    if (sdl.accelerometer != nullptr)
        SDL_SensorClose(sdl.accelerometer);
    if (sdl.gyro != nullptr)
        SDL_SensorClose(sdl.gyro);
    if (sdl.subsystem)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    sdl = SdlSensors{};
}

// One reading of an SDL sensor: false when it has none or it is not finite.
bool ReadSdlSensor(SDL_Sensor* sensor, float (&values)[3])
{
    if (sensor == nullptr)
        return false;
    // Has SDL refresh its sensors first; without it the data could be that of an earlier update.
    SDL_SensorUpdate();
    if (SDL_SensorGetData(sensor, values, 3) != 0)
        return false;
    if (!Finite(values[0], values[1], values[2]))
        return RefuseNotFinite();
    return true;
}

bool Available(bool scripted, SDL_Sensor* sdl)
{
    switch (Source().kind)
    {
        case MotionSourceKind::kAbsent:
            return false;
        case MotionSourceKind::kScripted:
            return scripted;
        case MotionSourceKind::kSDL2:
            return sdl != nullptr;
    }
    return false;
}
} // namespace

void SetMotionSource(MotionSourceKind kind)
{
    MotionSourceState& state = Source();
    // Setting the same source again does not reopen its sensors, so a failed SDL start is tried
    // again only after another source was chosen in between.
    if (state.kind == kind)
        return;
    if (state.kind == MotionSourceKind::kSDL2)
        CloseSdlSensors(state.sdl);
    state.kind = kind;
    if (kind == MotionSourceKind::kSDL2)
        OpenSdlSensors(state.sdl);
}

MotionSourceKind GetMotionSource()
{
    return Source().kind;
}

// Samples can be pushed whatever the source is; they are read while it is kScripted. A refused
// sample leaves the previous one in place.
bool PushScriptedAcceleration(const CMAccelerometerData& data)
{
    const CMAcceleration& a = data.acceleration;
    if (!Finite(a.x, a.y, a.z) || !std::isfinite(data.timestamp))
        return RefuseNotFinite();
    ScriptedSamples& scripted = Source().scripted;
    scripted.acceleration = data;
    scripted.hasAcceleration = true;
    return true;
}

bool PushScriptedGyro(const CMGyroData& data)
{
    const CMRotationRate& r = data.rotationRate;
    if (!Finite(r.x, r.y, r.z) || !std::isfinite(data.timestamp))
        return RefuseNotFinite();
    ScriptedSamples& scripted = Source().scripted;
    scripted.gyro = data;
    scripted.hasGyro = true;
    return true;
}

bool PushScriptedDeviceMotion(const CMDeviceMotion& motion)
{
    const CMQuaternion& q = motion.attitude;
    // One bad number refuses the whole sample, so the stored parts come from a single push.
    if (!Finite(q.x, q.y, q.z) || !std::isfinite(q.w) ||
        !Finite(motion.rotationRate.x, motion.rotationRate.y, motion.rotationRate.z) ||
        !Finite(motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z) ||
        !Finite(motion.gravity.x, motion.gravity.y, motion.gravity.z) || !std::isfinite(motion.timestamp))
        return RefuseNotFinite();
    ScriptedSamples& scripted = Source().scripted;
    scripted.deviceMotion = motion;
    scripted.hasDeviceMotion = true;
    return true;
}

void SetScriptedSensorsAvailable(bool accelerometer, bool gyro, bool deviceMotion)
{
    ScriptedSamples& scripted = Source().scripted;
    scripted.accelerometerAvailable = accelerometer;
    scripted.gyroAvailable = gyro;
    scripted.deviceMotionAvailable = deviceMotion;
}

void ResetMotionSource()
{
    // The switch closes SDL's sensors if they were in use. Managers keep their running flags.
    SetMotionSource(MotionSourceKind::kAbsent);
    Source().scripted = ScriptedSamples{};
    Source().warnedNotFinite = false;
}

CMMotionManager::CMMotionManager() = default;
CMMotionManager::~CMMotionManager() = default;

bool CMMotionManager::isAccelerometerAvailable() const
{
    const MotionSourceState& state = Source();
    return Available(state.scripted.accelerometerAvailable, state.sdl.accelerometer);
}

bool CMMotionManager::isGyroAvailable() const
{
    const MotionSourceState& state = Source();
    return Available(state.scripted.gyroAvailable, state.sdl.gyro);
}

// SDL reports no fused device motion; it is there when both raw sensors are.
bool CMMotionManager::isDeviceMotionAvailable() const
{
    const MotionSourceState& state = Source();
    // The gyro's pointer only serves as a sign that both sensors are open; it is not read here.
    return Available(state.scripted.deviceMotionAvailable,
                     state.sdl.gyro != nullptr && state.sdl.accelerometer != nullptr ? state.sdl.gyro
                                                                                     : nullptr);
}

void CMMotionManager::startAccelerometerUpdates()
{
    if (!isAccelerometerAvailable())
        return;
    m_AccelerometerActive = true;
    // Counts each successful start, including one made while updates already run.
    ++m_AccelerometerStarts;
}

void CMMotionManager::startGyroUpdates()
{
    // A start without a sensor is not remembered, so it has to be repeated once the sensor is
    // there.
    if (isGyroAvailable())
        m_GyroActive = true;
}

void CMMotionManager::startDeviceMotionUpdates()
{
    if (isDeviceMotionAvailable())
        m_DeviceMotionActive = true;
}

// The pointer is borrowed. A scripted one points into the shared source and its contents change
// with the next push; an SDL one points into this manager and is overwritten by its next reading.
const CMAccelerometerData* CMMotionManager::latestAccelerometerData() const
{
    // A sensor that went away with its source leaves its updates running but gives no data.
    if (!m_AccelerometerActive)
        return nullptr;
    const MotionSourceState& state = Source();
    if (state.kind == MotionSourceKind::kScripted)
        return state.scripted.hasAcceleration && state.scripted.accelerometerAvailable
                   ? &state.scripted.acceleration
                   : nullptr;
    float values[3];
    if (state.kind != MotionSourceKind::kSDL2 || !ReadSdlSensor(state.sdl.accelerometer, values))
        return nullptr;
    // SDL gives the reaction to gravity in m/s^2 (a device lying flat reads +9.8 on z); the phone
    // gives the acceleration in g (-1 on z lying flat).
    m_SdlAcceleration.acceleration = {-values[0] / SDL_STANDARD_GRAVITY, -values[1] / SDL_STANDARD_GRAVITY,
                                      -values[2] / SDL_STANDARD_GRAVITY};
    // The time of this call, not one supplied by the sensor.
    m_SdlAcceleration.timestamp = ReadMonotonicSeconds();
    return &m_SdlAcceleration;
}

const CMGyroData* CMMotionManager::latestGyroData() const
{
    if (!m_GyroActive)
        return nullptr;
    const MotionSourceState& state = Source();
    if (state.kind == MotionSourceKind::kScripted)
        return state.scripted.hasGyro && state.scripted.gyroAvailable ? &state.scripted.gyro : nullptr;
    float values[3];
    if (state.kind != MotionSourceKind::kSDL2 || !ReadSdlSensor(state.sdl.gyro, values))
        return nullptr;
    // Rates are passed on as SDL gives them, without the sign change and scaling that the
    // acceleration needs.
    m_SdlGyro.rotationRate = {values[0], values[1], values[2]};
    m_SdlGyro.timestamp = ReadMonotonicSeconds();
    return &m_SdlGyro;
}

const CMDeviceMotion* CMMotionManager::latestDeviceMotion() const
{
    if (!m_DeviceMotionActive)
        return nullptr;
    const MotionSourceState& state = Source();
    if (state.kind == MotionSourceKind::kScripted)
        return state.scripted.hasDeviceMotion && state.scripted.deviceMotionAvailable
                   ? &state.scripted.deviceMotion
                   : nullptr;
    // From SDL's raw sensors: the rate as measured, the whole acceleration as gravity, no attitude.
    float rate[3], acceleration[3];
    // Both sensors must give a reading; if either fails, there is no sample rather than half of
    // one.
    if (state.kind != MotionSourceKind::kSDL2 || !ReadSdlSensor(state.sdl.gyro, rate) ||
        !ReadSdlSensor(state.sdl.accelerometer, acceleration))
        return nullptr;
    // Starts from defaults, so nothing stays from the previous reading. userAcceleration is not
    // filled in, since the whole measured acceleration goes into gravity.
    m_SdlMotion = CMDeviceMotion{};
    m_SdlMotion.hasAttitude = false;
    m_SdlMotion.rotationRate = {rate[0], rate[1], rate[2]};
    // For example, 4.903325 m/s^2 on an axis becomes -0.5 g.
    m_SdlMotion.gravity = {-acceleration[0] / SDL_STANDARD_GRAVITY, -acceleration[1] / SDL_STANDARD_GRAVITY,
                           -acceleration[2] / SDL_STANDARD_GRAVITY};
    m_SdlMotion.timestamp = ReadMonotonicSeconds();
    return &m_SdlMotion;
}

namespace
{
template <class T>
bool CopyOut(const T* latest, T& out)
{
    // On null the caller's object is left untouched.
    if (latest == nullptr)
        return false;
    out = *latest;
    return true;
}
} // namespace

bool CMMotionManager::accelerometerData(CMAccelerometerData& out) const
{
    // The copy is not changed by later pushes or readings, unlike what the pointer refers to.
    return CopyOut(latestAccelerometerData(), out);
}

bool CMMotionManager::gyroData(CMGyroData& out) const
{
    return CopyOut(latestGyroData(), out);
}

bool CMMotionManager::deviceMotion(CMDeviceMotion& out) const
{
    return CopyOut(latestDeviceMotion(), out);
}
