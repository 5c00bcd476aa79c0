#pragma once
// UIDevice: the current device's orientation notifications. Generation is counted: every Begin
// needs its End, and the device generates while the count is above zero (an End without a Begin
// is ignored). On this host no sensor turns the device, so nothing is posted while generating; the
// count is what the application layer and the input shutdown read and change.
//
// Threads: main thread only.

class UIDevice
{
public:
    static UIDevice& Current();

    void BeginGeneratingDeviceOrientationNotifications() { ++m_OrientationGenerators; }
    void EndGeneratingDeviceOrientationNotifications()
    {
        if (m_OrientationGenerators > 0)
            --m_OrientationGenerators;
    }
    bool IsGeneratingDeviceOrientationNotifications() const { return m_OrientationGenerators > 0; }

private:
    int m_OrientationGenerators = 0;
};
