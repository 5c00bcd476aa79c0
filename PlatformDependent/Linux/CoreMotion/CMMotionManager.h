#pragma once
// CMMotionManager: the phone's motion manager as a layer of our own. The application layer creates
// one, starts the updates it wants and polls the latest data once per frame; nothing here calls
// back. Where the samples come from is a process-wide choice (MotionSourceKind):
//   - kAbsent: no sensor is available and no data ever arrives (the default);
//   - kScripted: tests and input scripts push samples (PushScripted...); the latest one of each
//     kind is what a poll sees;
//   - kSDL2: the accelerometer and gyroscope SDL's sensor subsystem reports, where a device has
//     them (none on most hosts, which then look like kAbsent).
// Data is only seen while its updates run: a poll of a stopped sensor answers nothing. Samples with
// a value that is not a finite number are dropped, with one warning per process.
//
// Units as the phone reports them: acceleration and gravity in g, rotation rates in radians per
// second, timestamps in seconds of the host's monotonic clock.
//
// Threads: main thread only.

#include <cstdint>

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMRotationRate
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0;
};
struct CMGyroData
{
    CMRotationRate rotationRate;
    double timestamp = 0.0;
};
struct CMDeviceMotion
{
    bool hasAttitude = true; // false: the motion carries no attitude object
    CMQuaternion attitude;
    CMRotationRate rotationRate;
    CMAcceleration userAcceleration;
    CMAcceleration gravity;
    double timestamp = 0.0;
};

enum class MotionSourceKind
{
    kAbsent,
    kScripted,
    kSDL2,
};

// The source every manager reads from now on (start-up, tests). Choosing kSDL2 opens SDL's sensor
// subsystem; leaving it closes it.
void SetMotionSource(MotionSourceKind kind);
MotionSourceKind GetMotionSource();

// Scripted samples (kept whatever the source, seen only while it is kScripted). False, with the
// one warning, when a value is not finite.
bool PushScriptedAcceleration(const CMAccelerometerData& data);
bool PushScriptedGyro(const CMGyroData& data);
bool PushScriptedDeviceMotion(const CMDeviceMotion& motion);
// The scripted sensors that exist (all by default); a missing one is not available.
void SetScriptedSensorsAvailable(bool accelerometer, bool gyro, bool deviceMotion);
// Drops every scripted sample, makes all scripted sensors available, lets the next sample that is not
// finite warn again and picks kAbsent (tests).
void ResetMotionSource();

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    void setAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double accelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void setGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double gyroUpdateInterval() const { return m_GyroInterval; }
    void setDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double deviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    // Starting a sensor that is not available starts nothing.
    void startAccelerometerUpdates();
    void stopAccelerometerUpdates() { m_AccelerometerActive = false; }
    bool isAccelerometerActive() const { return m_AccelerometerActive; }
    void startGyroUpdates();
    void stopGyroUpdates() { m_GyroActive = false; }
    bool isGyroActive() const { return m_GyroActive; }
    void startDeviceMotionUpdates();
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool isDeviceMotionActive() const { return m_DeviceMotionActive; }
    // How often the accelerometer's updates were started (a restart shows as a second start).
    uint32_t accelerometerStartCount() const { return m_AccelerometerStarts; }

    // The latest data while the updates run; false (out untouched) otherwise or before any sample.
    bool accelerometerData(CMAccelerometerData& out) const;
    bool gyroData(CMGyroData& out) const;
    bool deviceMotion(CMDeviceMotion& out) const;
    // The same without a copy: null when there is none; valid until the next read or sample.
    const CMAccelerometerData* latestAccelerometerData() const;
    const CMGyroData* latestGyroData() const;
    const CMDeviceMotion* latestDeviceMotion() const;

private:
    double m_AccelerometerInterval = 0.0;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    bool m_AccelerometerActive = false;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    uint32_t m_AccelerometerStarts = 0;
    // SDL's readings, made at each read.
    mutable CMAccelerometerData m_SdlAcceleration;
    mutable CMGyroData m_SdlGyro;
    mutable CMDeviceMotion m_SdlMotion;
};
