/*
 * Puts handlers on top of a polled manager by keeping, for each kind of sample, a handler and a
 * record of the last delivery. Start sets both before it starts the manager; Deliver then polls,
 * lets Due judge the sample's timestamp against that record, and calls the handler with a copy.
 * Samples replaced between two calls of Deliver are never seen.
 */
#include "PlatformDependent/Linux/CoreMotion/CMMotionUpdates.h"

#include <cmath>

CMMotionUpdates::~CMMotionUpdates()
{
    if (m_Accelerometer)
        stopAccelerometerUpdates();
    if (m_Gyro)
        stopGyroUpdates();
    if (m_DeviceMotion)
        stopDeviceMotionUpdates();
}

void CMMotionUpdates::startAccelerometerUpdates(CMAccelerometerHandler handler)
{
    m_Accelerometer = std::move(handler);
    // Forgetting the last delivery makes the first sample after a start due whatever its
    // timestamp, unless the interval is infinite.
    m_LastAccelerometer = Delivered{};
    m_Manager.startAccelerometerUpdates();
}

void CMMotionUpdates::stopAccelerometerUpdates()
{
    m_Accelerometer = nullptr;
    m_Manager.stopAccelerometerUpdates();
}

void CMMotionUpdates::startGyroUpdates(CMGyroHandler handler)
{
    m_Gyro = std::move(handler);
    m_LastGyro = Delivered{};
    m_Manager.startGyroUpdates();
}

void CMMotionUpdates::stopGyroUpdates()
{
    m_Gyro = nullptr;
    m_Manager.stopGyroUpdates();
}

void CMMotionUpdates::startDeviceMotionUpdates(CMDeviceMotionHandler handler)
{
    m_DeviceMotion = std::move(handler);
    m_LastDeviceMotion = Delivered{};
    m_Manager.startDeviceMotionUpdates();
}

void CMMotionUpdates::stopDeviceMotionUpdates()
{
    m_DeviceMotion = nullptr;
    m_Manager.stopDeviceMotionUpdates();
}

bool CMMotionUpdates::Due(Delivered& last, double timestamp, double interval)
{
    if (interval > 0.0 && !std::isfinite(interval))
        return false;
    if (last.any && !(timestamp > last.timestamp))
        return false;
    // With an interval of 0.1 and a last delivery at 2.0, a sample at 2.09995 passes (0.09995 +
    // 0.0001 is not below 0.1) and one at 2.05 waits. A refused sample leaves the record alone, so
    // spacing counts from the last delivery.
    if (last.any && interval > 0.0 && timestamp - last.timestamp + kCMUpdateIntervalSlack < interval)
        return false;
    last.any = true;
    last.timestamp = timestamp;
    return true;
}

void CMMotionUpdates::Deliver()
{
    // Each handler may stop its own or another kind's updates: each is looked at again before use.
    if (m_Accelerometer && m_Manager.isAccelerometerActive())
        if (const CMAccelerometerData* data = m_Manager.latestAccelerometerData();
            data != nullptr &&
            Due(m_LastAccelerometer, data->timestamp, m_Manager.accelerometerUpdateInterval()))
        {
            // The manager's pointer holds only until the next read or sample, and the handler may
            // cause either.
            const CMAccelerometerData copy = *data;
            const CMAccelerometerHandler handler = m_Accelerometer; // the handler may stop the updates
            handler(&copy);
        }
    if (m_Gyro && m_Manager.isGyroActive())
        if (const CMGyroData* data = m_Manager.latestGyroData();
            data != nullptr && Due(m_LastGyro, data->timestamp, m_Manager.gyroUpdateInterval()))
        {
            const CMGyroData copy = *data;
            const CMGyroHandler handler = m_Gyro; // the handler may stop the updates
            handler(&copy);
        }
    if (m_DeviceMotion && m_Manager.isDeviceMotionActive())
        if (const CMDeviceMotion* motion = m_Manager.latestDeviceMotion();
            motion != nullptr &&
            Due(m_LastDeviceMotion, motion->timestamp, m_Manager.deviceMotionUpdateInterval()))
        {
            // Due has already recorded this sample; a handler that restarts its own updates clears
            // the record and gets the same sample again at the next Deliver.
            const CMDeviceMotion copy = *motion;
            const CMDeviceMotionHandler handler = m_DeviceMotion; // the handler may stop the updates
            handler(&copy);
        }
}
