#pragma once
// The motion sensors as input-system devices: "Accelerometer" ("ACCL"), "Gyroscope" ("GYRO") and,
// from one device-motion stream, "Gravity" ("GRV "), "Attitude" ("ATTD") and "LinearAcceleration"
// ("LACC"), each with interface "iOS". A device exists only where its sensor is available; it
// samples only between the device commands "ENBL" and "DSBL" ("QENB" reads whether its updates run
// into a 1-byte buffer, "SMPL" sets the update interval to 1 / a float32 rate: a rate of 0 is an
// infinite interval, which delivers no samples). Samples arrive on the main queue (the backend's
// UpdateNewInputSystem) and are queued as state events stamped with the sample's time on the input
// system's time line; the three motion devices share one object and one stream, so a command to
// any of them acts on all three. Values are the platform's, narrowed to float32, not remapped.
//
// Ownership: NewInputBackend owns the objects (input memory label) and the motion manager they
// share. Threads: main thread only.

#include <cstddef>
#include <cstdint>

#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"

struct CMAccelerometerData;
struct CMGyroData;
struct CMDeviceMotion;

inline constexpr uint32_t kInputCommandEnable = InputFourCC("ENBL");
inline constexpr uint32_t kInputCommandDisable = InputFourCC("DSBL");
inline constexpr uint32_t kInputCommandQueryEnabled = InputFourCC("QENB");
inline constexpr uint32_t kInputCommandSamplingFrequency = InputFourCC("SMPL");
inline constexpr size_t kVector3StateEventSize = 36;
inline constexpr size_t kQuaternionStateEventSize = 40;

namespace iphone::NewInput
{
// What the three classes share: the manager's handler form and the command rules.
class SensorDeviceBase : public InputDeviceCallbacks
{
public:
    int64_t DeviceCommand(int32_t code, void* buffer, int32_t bufferSize) override;

protected:
    explicit SensorDeviceBase(CMMotionUpdates& updates) : m_Updates(updates) {}
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetInterval(double seconds) = 0;

    CMMotionUpdates& m_Updates;
};

// A sensor with one device and one three-axis state: registered at construction, removed at
// destruction (its updates stopped), each sample queued as its state event.
class VectorSensorDevice : public SensorDeviceBase
{
public:
    ~VectorSensorDevice() override;
    uint32_t DeviceId() const { return m_DeviceId; }

protected:
    VectorSensorDevice(CMMotionUpdates& updates, const char* type, uint32_t stateFormat);
    // Removes the device and stops its updates: each class's destructor runs it while the object is
    // still of its class (the updates are the class's own).
    void Unregister();
    // The sample's time and values queued (a missing sample: time 0 and zeros).
    void Send(double timestamp, double x, double y, double z);

private:
    uint32_t m_DeviceId = 0;
    uint8_t m_Event[kVector3StateEventSize] = {};
};

class AccelerometerDevice final : public VectorSensorDevice
{
public:
    explicit AccelerometerDevice(CMMotionUpdates& updates);
    ~AccelerometerDevice() override { Unregister(); }
    void OnSample(const CMAccelerometerData* data);

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;
};

class GyroscopeDevice final : public VectorSensorDevice
{
public:
    explicit GyroscopeDevice(CMMotionUpdates& updates);
    ~GyroscopeDevice() override { Unregister(); }
    void OnSample(const CMGyroData* data);

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;
};

class MotionDevice final : public SensorDeviceBase
{
public:
    explicit MotionDevice(CMMotionUpdates& updates);
    ~MotionDevice() override;
    void OnSample(const CMDeviceMotion* motion);
    uint32_t GravityDeviceId() const { return m_GravityId; }
    uint32_t AttitudeDeviceId() const { return m_AttitudeId; }
    uint32_t LinearAccelerationDeviceId() const { return m_LinearAccelerationId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;

    uint32_t m_GravityId = 0, m_AttitudeId = 0, m_LinearAccelerationId = 0;
    uint8_t m_Gravity[kVector3StateEventSize] = {};
    uint8_t m_Attitude[kQuaternionStateEventSize] = {};
    uint8_t m_LinearAcceleration[kVector3StateEventSize] = {};
};
} // namespace iphone::NewInput

void InitMotionDevices(NewInputBackend& backend);
void ShutdownMotionDevices(NewInputBackend& backend);
