#pragma once
// MotionInput: the classic motion input the host pushes in each frame: the accelerometer samples of
// the current input frame (at most kMaxAccelerationEvents, the rest of a frame's samples only move
// the current acceleration) and the latest gyroscope and device-motion values. The values are
// stored as given; only the current acceleration is read back by the engine.
//
// The input frame is the touch table's (TouchTable::GetInputFrame): a sample of a new frame drops
// the previous frame's samples first.
//
// Threads: the samples and the current acceleration are guarded by a mutex (the host may read the
// sensors on another thread); the motion values are the main thread's.

#include <cstddef>
#include <cstdint>
#include <mutex>

inline constexpr size_t kMaxAccelerationEvents = 120;

struct AccelerationEvent
{
    float x, y, z;
    float deltaTime; // seconds since the previous sample, 0 for the first
};
static_assert(sizeof(AccelerationEvent) == 16, "the managed acceleration event's layout");

struct MotionVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct MotionQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

class MotionInput
{
public:
    void AddAccelerationEvent(float x, float y, float z, double timestamp, uint32_t inputFrame);
    // No samples and a zero acceleration; the last sample's time is kept.
    void ClearAccelerationEvents();
    void GetAcceleration(float& x, float& y, float& z) const;
    size_t GetAccelerationEventCount() const;
    // False (out untouched) past the count.
    bool GetAccelerationEvent(size_t index, AccelerationEvent& out) const;

    void SetGyroRotationRate(float x, float y, float z) { m_RotationRate = {x, y, z}; }
    void SetGyroRotationRateUnbiased(float x, float y, float z) { m_RotationRateUnbiased = {x, y, z}; }
    void SetGyroUserAcceleration(float x, float y, float z) { m_UserAcceleration = {x, y, z}; }
    void SetGyroGravity(float x, float y, float z) { m_Gravity = {x, y, z}; }
    void SetGyroAttitude(float x, float y, float z, float w) { m_Attitude = {x, y, z, w}; }
    MotionVector GetRotationRate() const { return m_RotationRate; }
    MotionVector GetRotationRateUnbiased() const { return m_RotationRateUnbiased; }
    MotionVector GetUserAcceleration() const { return m_UserAcceleration; }
    MotionVector GetGravity() const { return m_Gravity; }
    MotionQuaternion GetAttitude() const { return m_Attitude; }

private:
    void ClearLocked();

    mutable std::mutex m_Mutex;
    AccelerationEvent m_Events[kMaxAccelerationEvents] = {};
    size_t m_EventCount = 0;
    MotionVector m_Acceleration;
    uint32_t m_LastFrame = 0;
    double m_LastSampleTime = -1.0;
    MotionVector m_RotationRate, m_RotationRateUnbiased, m_UserAcceleration, m_Gravity;
    MotionQuaternion m_Attitude;
};

// The process's motion input. The process's touch table (GetTouchTable) clears its samples when it
// resets, and its input frame is the one the samples are kept by.
MotionInput& GetMotionInput();

// What the application layer's sensor glue reports each frame into the process's motion input. The
// gyroscope index is always 0 on this device; another index is ignored.
void ReportAcceleration(float x, float y, float z, double timestamp);
// Ends the current device's orientation notifications when it is generating them (the input
// shutdown's last step).
void StopOrientationNotifications();
void ReportGyroRawRotationRate(int gyro, float x, float y, float z);
void ReportGyroRotationRate(int gyro, float x, float y, float z);
void ReportGyroUserAcceleration(int gyro, float x, float y, float z);
void ReportGyroGravity(int gyro, float x, float y, float z);
void ReportGyroAttitude(int gyro, float x, float y, float z, float w);
