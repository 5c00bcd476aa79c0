/*
 * Presents the motion sensors as input devices and turns their samples into queued state events.
 * Each device object registers itself in its constructor and passes itself as the callbacks, so
 * commands from the input module arrive in SensorDeviceBase::DeviceCommand, which calls the
 * class's own Start, Stop, IsActive or SetInterval. Start hands the shared CMMotionUpdates a
 * handler that leads to OnSample, which fills event buffers whose headers were prepared at
 * construction. The devices use the updates object, and that uses the manager, so they are built
 * in the reverse of that order and torn down devices first.
 */
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputMotionDevices.h"

#include <cstring>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/Linux/CoreMotion/CMMotionUpdates.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
uint32_t RegisterSensor(const char* type, InputDeviceCallbacks* callbacks)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    return RegisterInputDevice(description, callbacks);
}

// The array reference accepts exactly four characters and the terminator, so a code of another
// length does not compile; this is why "GRV " carries its trailing space.
void PrepareEvent(uint8_t* event, size_t size, uint32_t deviceId, const char (&format)[5])
{
    InputInitStateEvent(event, size, static_cast<uint16_t>(deviceId), InputFourCC(format));
}

void PutVector(uint8_t* event, double x, double y, double z)
{
    uint8_t* state = event + kInputStateEventHeaderSize;
    InputPutF32(state, 0, static_cast<float>(x));
    InputPutF32(state, 4, static_cast<float>(y));
    InputPutF32(state, 8, static_cast<float>(z));
}

void Stamp(uint8_t* event, double time)
{
    InputPutF64(event, kInputEventTimeOffset, time);
}

// Takes the pointer by reference so that the backend's own field becomes null, which makes a
// second shutdown do nothing.
template <class T>
void Destroy(T*& device)
{
    if (device == nullptr)
        return;
    DeleteWithLabel(device, kMemInput);
    device = nullptr;
}
} // namespace

namespace iphone::NewInput
{
// Returns 1 for a command carried out and -1 for an unknown code or an unsuitable buffer.
int64_t SensorDeviceBase::DeviceCommand(int32_t code, void* buffer, int32_t bufferSize)
{
    switch (static_cast<uint32_t>(code))
    {
        case kInputCommandEnable:
            Start();
            return 1;
        case kInputCommandDisable:
            Stop();
            return 1;
        case kInputCommandQueryEnabled:
            // The size must match exactly, and it is checked before the write, so a refused query
            // leaves the caller's buffer as it was.
            if (bufferSize != 1 || buffer == nullptr)
                return -1;
            *static_cast<uint8_t*>(buffer) = IsActive() ? 1 : 0;
            return 1;
        case kInputCommandSamplingFrequency:
        {
            if (bufferSize != 4 || buffer == nullptr)
                return -1;
            float frequency = 0.0f;
            // Copied byte by byte because the buffer comes as a plain pointer with no promise of
            // float alignment.
            std::memcpy(&frequency, buffer, sizeof frequency);
            // In float32, as the platform's rate is given; a rate of 0 is an infinite interval.
            const float interval = 1.0f / frequency;
            // For 60 Hz this passes 1.0f / 60.0f widened to double, which is not the same number
            // as 1.0 / 60.0.
            SetInterval(static_cast<double>(interval));
            return 1;
        }
        default:
            return -1;
    }
}

VectorSensorDevice::VectorSensorDevice(CMMotionUpdates& updates, const char* type, uint32_t stateFormat)
    : SensorDeviceBase(updates)
{
    // Registration comes first because the event header needs the id it returns.
    m_DeviceId = RegisterSensor(type, this);
    InputInitStateEvent(m_Event, sizeof m_Event, static_cast<uint16_t>(m_DeviceId), stateFormat);
}

// Nothing is unregistered here: the derived destructor has already called Unregister, and by this
// point Stop is pure virtual again.
VectorSensorDevice::~VectorSensorDevice() = default;

void VectorSensorDevice::Unregister()
{
    InputModuleUnregisterDevice(m_DeviceId, -1.0);
    Stop();
}

// The buffer is reused for each sample: the time and the three floats are overwritten, the
// header's device id and format stay.
void VectorSensorDevice::Send(double timestamp, double x, double y, double z)
{
    Stamp(m_Event, ConvertTimestampToInputTime(timestamp));
    PutVector(m_Event, x, y, z);
    QueueInputEvent(m_Event, sizeof m_Event);
}

AccelerometerDevice::AccelerometerDevice(CMMotionUpdates& updates)
    : VectorSensorDevice(updates, "Accelerometer", InputFourCC("ACCL"))
{
}

void AccelerometerDevice::Start()
{
    // The handler captures this, so the updates must be stopped before the object dies; the
    // destructor does so through Unregister.
    m_Updates.startAccelerometerUpdates([this](const CMAccelerometerData* data) { OnSample(data); });
}

void AccelerometerDevice::Stop()
{
    m_Updates.stopAccelerometerUpdates();
}

bool AccelerometerDevice::IsActive() const
{
    return m_Updates.manager().isAccelerometerActive();
}

void AccelerometerDevice::SetInterval(double seconds)
{
    m_Updates.manager().setAccelerometerUpdateInterval(seconds);
}

void AccelerometerDevice::OnSample(const CMAccelerometerData* data)
{
    const CMAcceleration a = data != nullptr ? data->acceleration : CMAcceleration{};
    // The 0.0 stands in for a sensor timestamp and Send still converts it, so the event's time is
    // not simply 0.
    Send(data != nullptr ? data->timestamp : 0.0, a.x, a.y, a.z);
}

GyroscopeDevice::GyroscopeDevice(CMMotionUpdates& updates)
    : VectorSensorDevice(updates, "Gyroscope", InputFourCC("GYRO"))
{
}

void GyroscopeDevice::Start()
{
    // The gyroscope has its own stream, interval and active flag in the shared manager, so its
    // commands leave the accelerometer alone.
    m_Updates.startGyroUpdates([this](const CMGyroData* data) { OnSample(data); });
}

void GyroscopeDevice::Stop()
{
    m_Updates.stopGyroUpdates();
}

bool GyroscopeDevice::IsActive() const
{
    return m_Updates.manager().isGyroActive();
}

void GyroscopeDevice::SetInterval(double seconds)
{
    m_Updates.manager().setGyroUpdateInterval(seconds);
}

void GyroscopeDevice::OnSample(const CMGyroData* data)
{
    const CMRotationRate r = data != nullptr ? data->rotationRate : CMRotationRate{};
    Send(data != nullptr ? data->timestamp : 0.0, r.x, r.y, r.z);
}

// One object is registered three times with the same callbacks. The module gives three ids, and a
// command to any of them reaches this object without telling which id was used.
MotionDevice::MotionDevice(CMMotionUpdates& updates) : SensorDeviceBase(updates)
{
    m_GravityId = RegisterSensor("Gravity", this);
    m_AttitudeId = RegisterSensor("Attitude", this);
    m_LinearAccelerationId = RegisterSensor("LinearAcceleration", this);
    PrepareEvent(m_Gravity, sizeof m_Gravity, m_GravityId, "GRV ");
    PrepareEvent(m_Attitude, sizeof m_Attitude, m_AttitudeId, "ATTD");
    PrepareEvent(m_LinearAcceleration, sizeof m_LinearAcceleration, m_LinearAccelerationId, "LACC");
}

MotionDevice::~MotionDevice()
{
    InputModuleUnregisterDevice(m_GravityId, -1.0);
    InputModuleUnregisterDevice(m_AttitudeId, -1.0);
    InputModuleUnregisterDevice(m_LinearAccelerationId, -1.0);
    // Calling the virtual Stop is valid here, because during this destructor the object is still a
    // MotionDevice.
    Stop();
}

void MotionDevice::Start()
{
    m_Updates.startDeviceMotionUpdates([this](const CMDeviceMotion* motion) { OnSample(motion); });
}

void MotionDevice::Stop()
{
    m_Updates.stopDeviceMotionUpdates();
}

bool MotionDevice::IsActive() const
{
    return m_Updates.manager().isDeviceMotionActive();
}

void MotionDevice::SetInterval(double seconds)
{
    m_Updates.manager().setDeviceMotionUpdateInterval(seconds);
}

void MotionDevice::OnSample(const CMDeviceMotion* motion)
{
    // Converted once, so the three events of a sample carry exactly the same time.
    const double time = ConvertTimestampToInputTime(motion != nullptr ? motion->timestamp : 0.0);
    Stamp(m_Gravity, time);
    Stamp(m_Attitude, time);
    Stamp(m_LinearAcceleration, time);
    uint8_t* attitude = m_Attitude + kInputStateEventHeaderSize;
    if (motion != nullptr)
    {
        PutVector(m_Gravity, motion->gravity.x, motion->gravity.y, motion->gravity.z);
        PutVector(m_LinearAcceleration, motion->userAcceleration.x, motion->userAcceleration.y,
                  motion->userAcceleration.z);
    }
    else
    {
        // The buffers still hold the previous sample, so they are zeroed rather than skipped.
        PutVector(m_Gravity, 0.0, 0.0, 0.0);
        PutVector(m_LinearAcceleration, 0.0, 0.0, 0.0);
    }
    // A motion without an attitude object reads as one of zeros.
    const bool hasAttitude = motion != nullptr && motion->hasAttitude;
    // All four components become 0 without an attitude, w included, so a reader sees a zero
    // quaternion and not the identity rotation.
    InputPutF32(attitude, 0, hasAttitude ? static_cast<float>(motion->attitude.x) : 0.0f);
    InputPutF32(attitude, 4, hasAttitude ? static_cast<float>(motion->attitude.y) : 0.0f);
    InputPutF32(attitude, 8, hasAttitude ? static_cast<float>(motion->attitude.z) : 0.0f);
    InputPutF32(attitude, 12, hasAttitude ? static_cast<float>(motion->attitude.w) : 0.0f);
    // The queue order is linear acceleration, attitude, gravity, which differs from the
    // registration order.
    QueueInputEvent(m_LinearAcceleration, sizeof m_LinearAcceleration);
    QueueInputEvent(m_Attitude, sizeof m_Attitude);
    QueueInputEvent(m_Gravity, sizeof m_Gravity);
}
} // namespace iphone::NewInput

void InitMotionDevices(NewInputBackend& backend)
{
    // Clears an earlier set first, so a repeated start neither leaks the objects nor leaves their
    // devices registered.
    ShutdownMotionDevices(backend);
    backend.motionManager = std::make_unique<CMMotionManager>();
    // Built on the manager, which therefore has to exist first.
    backend.motionUpdates = std::make_unique<CMMotionUpdates>(*backend.motionManager);
    CMMotionManager& manager = *backend.motionManager;
    CMMotionUpdates& updates = *backend.motionUpdates;
    // Availability is asked once, here. A missing sensor leaves its backend pointer null, which
    // the shutdown accepts.
    if (manager.isAccelerometerAvailable())
        backend.accelerometer = NEW_WITH_LABEL(iphone::NewInput::AccelerometerDevice, kMemInput)(updates);
    if (manager.isGyroAvailable())
        backend.gyroscope = NEW_WITH_LABEL(iphone::NewInput::GyroscopeDevice, kMemInput)(updates);
    if (manager.isDeviceMotionAvailable())
        backend.motion = NEW_WITH_LABEL(iphone::NewInput::MotionDevice, kMemInput)(updates);
}

void ShutdownMotionDevices(NewInputBackend& backend)
{
    // The devices go first because their destructors stop their streams through the updates
    // object; that object goes before the manager it refers to.
    Destroy(backend.accelerometer);
    Destroy(backend.gyroscope);
    Destroy(backend.motion);
    backend.motionUpdates.reset();
    backend.motionManager.reset();
}
