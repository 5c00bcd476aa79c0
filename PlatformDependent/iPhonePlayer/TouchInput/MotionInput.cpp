/*
 * Keeps the acceleration samples of the current input frame and the latest reading, and passes on
 * gyro readings. Samples arrive through ReportAcceleration, which stamps them with the touch
 * table's input frame; the first sample of another frame drops the stored events. The acceleration
 * methods here lock one mutex, so samples can be reported and read on different threads.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/MotionInput.h"

#include "PlatformDependent/Linux/UIKit/UIDevice.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

// The caller must already hold m_Mutex, which cannot be locked twice by one thread. The last
// sample time is kept, so time steps continue across frames.
void MotionInput::ClearLocked()
{
    m_EventCount = 0;
    m_Acceleration = MotionVector{};
}

void MotionInput::AddAccelerationEvent(float x, float y, float z, double timestamp, uint32_t inputFrame)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_LastFrame != inputFrame)
        ClearLocked();
    // When the list is full the event is dropped, but the time and the latest acceleration below
    // are still updated.
    if (m_EventCount < kMaxAccelerationEvents)
    {
        // Without an earlier positive time the step is 0; samples at 10.00 and then 10.02 give
        // about 0.02.
        const float deltaTime =
            m_LastSampleTime > 0.0 ? static_cast<float>(timestamp - m_LastSampleTime) : 0.0f;
        m_Events[m_EventCount++] = AccelerationEvent{x, y, z, deltaTime};
    }
    m_LastSampleTime = timestamp;
    m_Acceleration = MotionVector{x, y, z};
    m_LastFrame = inputFrame;
}

void MotionInput::ClearAccelerationEvents()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ClearLocked();
}

void MotionInput::GetAcceleration(float& x, float& y, float& z) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    x = m_Acceleration.x;
    y = m_Acceleration.y;
    z = m_Acceleration.z;
}

size_t MotionInput::GetAccelerationEventCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_EventCount;
}

bool MotionInput::GetAccelerationEvent(size_t index, AccelerationEvent& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Checked under the lock, since the list may have been cleared after the caller read the
    // count. On failure out is left unchanged.
    if (index >= m_EventCount)
        return false;
    out = m_Events[index];
    return true;
}

MotionInput& GetMotionInput()
{
    static MotionInput motion;
    return motion;
}

void ReportAcceleration(float x, float y, float z, double timestamp)
{
    GetMotionInput().AddAccelerationEvent(x, y, z, timestamp, GetTouchTable().GetInputFrame());
}

// Only gyro 0 is kept, here and in the other gyro reports; readings of other indices are ignored.
void ReportGyroRawRotationRate(int gyro, float x, float y, float z)
{
    if (gyro == 0)
        GetMotionInput().SetGyroRotationRate(x, y, z);
}

void ReportGyroRotationRate(int gyro, float x, float y, float z)
{
    if (gyro == 0)
        GetMotionInput().SetGyroRotationRateUnbiased(x, y, z);
}

void ReportGyroUserAcceleration(int gyro, float x, float y, float z)
{
    if (gyro == 0)
        GetMotionInput().SetGyroUserAcceleration(x, y, z);
}

void ReportGyroGravity(int gyro, float x, float y, float z)
{
    if (gyro == 0)
        GetMotionInput().SetGyroGravity(x, y, z);
}

void ReportGyroAttitude(int gyro, float x, float y, float z, float w)
{
    if (gyro == 0)
        GetMotionInput().SetGyroAttitude(x, y, z, w);
}

void StopOrientationNotifications()
{
    UIDevice& device = UIDevice::Current();
    // Ends the notifications only if they are running, so a repeated call does no unmatched end.
    if (device.IsGeneratingDeviceOrientationNotifications())
        device.EndGeneratingDeviceOrientationNotifications();
}
