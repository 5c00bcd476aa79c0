#pragma once
// CMMotionUpdates: the motion manager's handler form ("start updates to a queue with a handler") over
// the polled layer (CMMotionManager.h). Starting a kind starts the manager's updates and keeps the
// handler; stopping stops them and drops it. Deliver is the main queue's turn: each running handler
// is given the manager's latest sample of its kind when that sample is newer than the one it was
// given last and comes at least the update interval after it (with kCMUpdateIntervalSlack for the
// hosts' frame clocks). An interval that is not finite and above zero (a rate of 0) delivers no
// sample at all; an interval of 0 or less delivers every new sample.
//
// Ownership: the updates refer to a manager that outlives them.
// Threads: main thread only; handlers run inside Deliver.

#include <functional>

#include "PlatformDependent/Linux/CoreMotion/CMMotionManager.h"

inline constexpr double kCMUpdateIntervalSlack = 1e-4;

using CMAccelerometerHandler = std::function<void(const CMAccelerometerData* data)>;
using CMGyroHandler = std::function<void(const CMGyroData* data)>;
using CMDeviceMotionHandler = std::function<void(const CMDeviceMotion* motion)>;

class CMMotionUpdates
{
public:
    explicit CMMotionUpdates(CMMotionManager& manager) : m_Manager(manager) {}
    ~CMMotionUpdates();
    CMMotionUpdates(const CMMotionUpdates&) = delete;
    CMMotionUpdates& operator=(const CMMotionUpdates&) = delete;

    CMMotionManager& manager() { return m_Manager; }

    void startAccelerometerUpdates(CMAccelerometerHandler handler);
    void stopAccelerometerUpdates();
    void startGyroUpdates(CMGyroHandler handler);
    void stopGyroUpdates();
    void startDeviceMotionUpdates(CMDeviceMotionHandler handler);
    void stopDeviceMotionUpdates();

    void Deliver();

private:
    struct Delivered
    {
        bool any = false;
        double timestamp = 0.0;
    };
    // Whether a sample stamped `timestamp` is due after `last` at `interval` seconds.
    static bool Due(Delivered& last, double timestamp, double interval);

    CMMotionManager& m_Manager;
    CMAccelerometerHandler m_Accelerometer;
    CMGyroHandler m_Gyro;
    CMDeviceMotionHandler m_DeviceMotion;
    Delivered m_LastAccelerometer, m_LastGyro, m_LastDeviceMotion;
};
